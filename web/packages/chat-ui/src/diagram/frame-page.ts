// The script of diagram.html, the only place where the diagram library runs.
import mermaid from "mermaid";

window.drawDiagram = async (id, source, config) => {
  try {
    mermaid.initialize(config);
    if (!(await mermaid.parse(source, { suppressErrors: true }))) return null;
    return (await mermaid.render(id, source)).svg;
  } catch {
    return null;
  } finally {
    document.getElementById(id)?.remove();
    document.getElementById(`d${id}`)?.remove();
  }
};
