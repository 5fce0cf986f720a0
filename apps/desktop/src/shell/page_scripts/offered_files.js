// Gives paste and drop events the files that the web view leaves out of them (see offered_files.h).

/** `request(kind)` asks the shell for the files; `complain(text)` shows the user why there are none. */
function supplyOfferedFiles(request, complain) {
  async function repeatWithFiles(original, offered, makeEvent) {
    const { target, type } = original;
    const text = offered.getData("text/plain");
    original.preventDefault();
    original.stopImmediatePropagation();

    const transfer = new DataTransfer();
    for (const file of await request(type)) {
      const bytes = Uint8Array.from(atob(file.contentBase64), (character) => character.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, { type: file.type }));
    }
    if (transfer.files.length > 0) target.dispatchEvent(makeEvent(transfer));
    else if (text) document.execCommand("insertText", false, text);
  }

  const bubbling = { bubbles: true, cancelable: true, composed: true };
  const namesAddresses = (offered) => offered.types.includes("text/uri-list");

  function onPaste(event) {
    const offered = event.clipboardData;
    if (!event.isTrusted || offered.files.length > 0) return;
    if (offered.getData("text/plain") && !namesAddresses(offered)) return;
    const makeEvent = (clipboardData) => new ClipboardEvent("paste", { ...bubbling, clipboardData });
    repeatWithFiles(event, offered, makeEvent).catch(complain);
  }

  function onDrop(event) {
    const { dataTransfer: offered, clientX, clientY } = event;
    if (!event.isTrusted || offered.files.length > 0 || !namesAddresses(offered)) return;
    const makeEvent = (dataTransfer) =>
      new DragEvent("drop", { ...bubbling, clientX, clientY, dataTransfer });
    repeatWithFiles(event, offered, makeEvent).catch(complain);
  }

  addEventListener("paste", onPaste, true);
  addEventListener("drop", onDrop, true);
}
