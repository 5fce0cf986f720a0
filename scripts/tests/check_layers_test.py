"""The layer check, on a small tree of its own: each breach is found and named, and a sound tree passes."""

import os
import shutil
import subprocess
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")

ARCHITECTURE = """# Architecture

| layer | folders | role |
|---|---|---|
| 3 | `chat/commands`, `announcements` | answers the window |
| 2 | `chat` | one turn |
| 1 | `chat_store`, then `memory`, `updates` | state |
| 0 | `ipc` | command table |

| folder of `announcements` | holds | stands on |
|---|---|---|
| `plan` | records | |
| `store` | the database | `plan` |
| the folder itself | the commands | all of them |
"""

# A sound tree: each folder includes what it links, and links only down.
SOUND = {
    "docs/architecture.md": ARCHITECTURE,
    "libs/tavix-base/CMakeLists.txt": "tavix_library(tavix-base)\n",
    "libs/tavix-base/src/base.cpp": '#include "tavix/base/base.h"\n#include <string>\n',
    "companion/protocol/CMakeLists.txt": "tavix_library(tavix-protocol PUBLIC tavix-base)\n",
    "companion/protocol/src/protocol.cpp": '#include "../include/protocol.h"\n',
    "companion/protocol/include/protocol.h": "",
    "apps/desktop/src/ipc/CMakeLists.txt": "tavix_feature(tavix-ipc PUBLIC tavix-base)\n",
    "apps/desktop/src/ipc/ipc.h": "",
    "apps/desktop/src/chat_store/CMakeLists.txt": "tavix_feature(tavix-chat-store PUBLIC tavix-ipc)\n",
    "apps/desktop/src/chat_store/store.h": '#include "ipc/ipc.h"\n',
    "apps/desktop/src/chat_store/store.cpp": '#include "chat_store/store.h"\n#include "embedded/data.h"\n',
    "apps/desktop/src/memory/CMakeLists.txt": "tavix_feature(tavix-memory PRIVATE tavix-chat-store)\n",
    "apps/desktop/src/memory/memory.cpp": '#include "chat_store/store.h"\n',
    "apps/desktop/src/updates/CMakeLists.txt": "tavix_feature(tavix-updates PUBLIC tavix-ipc)\n",
    "apps/desktop/src/updates/gate.h": "",
    "apps/desktop/src/chat/CMakeLists.txt": (
        "tavix_feature(tavix-chat\n  PUBLIC tavix-chat-store\n  PRIVATE tavix-updates)\n"
        "tavix_tests(chat-tests LINK tavix-chat)\n"
        "add_subdirectory(commands)\n"
    ),
    # ipc comes through the public link of chat_store.
    "apps/desktop/src/chat/turns.h": '#include "chat_store/store.h"\n#include "ipc/ipc.h"\n#include "local.h"\n',
    "apps/desktop/src/chat/local.h": "",
    "apps/desktop/src/chat/turns.cpp": '#include "chat/turns.h"\n#include "updates/gate.h"\n',
    "apps/desktop/src/chat/tests/turns_test.cpp": '#include "chat/turns.h"\n',
    "apps/desktop/src/chat/commands/CMakeLists.txt": "tavix_feature(tavix-chat-commands PRIVATE tavix-chat)\n",
    "apps/desktop/src/chat/commands/commands.h": '#include "chat/turns.h"\n',
    "apps/desktop/src/announcements/CMakeLists.txt": (
        "tavix_add_subdirectories(.)\ntavix_feature(tavix-announcements PRIVATE tavix-announcements-store)\n"
    ),
    "apps/desktop/src/announcements/commands.cpp": '#include "announcements/store/store.h"\n',
    "apps/desktop/src/announcements/plan/CMakeLists.txt": "tavix_feature(tavix-announcements-plan)\n",
    "apps/desktop/src/announcements/plan/plan.h": "",
    "apps/desktop/src/announcements/store/CMakeLists.txt": (
        "tavix_feature(tavix-announcements-store PUBLIC tavix-announcements-plan tavix-chat-store)\n"
    ),
    "apps/desktop/src/announcements/store/store.h": '#include "announcements/plan/plan.h"\n',
}


class Link(str):
    """A symlink to this path, in place of a file's text."""


def check(changes):
    """Runs the check on the sound tree with `changes` (path: text, a Link, or None to remove); gives its code and
    lines."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**SOUND, **changes}.items():
            if text is None:
                continue
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            if isinstance(text, Link):
                os.symlink(text, os.path.join(root, path))
                continue
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy(CHECKER, os.path.join(root, "scripts", "check-layers"))
        done = subprocess.run(
            ["python3", os.path.join(root, "scripts", "check-layers")], capture_output=True, text=True
        )
        return done.returncode, done.stdout.splitlines()


class CheckLayers(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(check({}), (0, []))

    def test_each_breach_is_found_where_it_is_and_named(self):
        cases = [
            (
                "an include from a lower layer",
                {"apps/desktop/src/chat_store/store.cpp": '#include "chat/turns.h"\n'},
                "apps/desktop/src/chat_store/store.cpp:1: [layers go down] includes chat/turns.h: "
                "chat (layer 2) stands above chat_store (layer 1)",
            ),
            (
                "an include of a folder nested in a linked one, which stands higher",
                {"apps/desktop/src/chat/turns.cpp": '\n#include "chat/commands/commands.h"\n'},
                "apps/desktop/src/chat/turns.cpp:2: [layers go down] includes chat/commands/commands.h: "
                "chat/commands (layer 3) stands above chat (layer 2)",
            ),
            (
                "an include from the first folder of layer 1 into the rest of it",
                {"apps/desktop/src/chat_store/store.cpp": '#include "updates/gate.h"\n'},
                "apps/desktop/src/chat_store/store.cpp:1: [layers go down] includes updates/gate.h: "
                "updates (layer 1, above chat_store) stands above chat_store (layer 1)",
            ),
            (
                "an include against the order of the announcements' folders",
                {"apps/desktop/src/announcements/plan/plan.h": '#include "announcements/store/store.h"\n'},
                "apps/desktop/src/announcements/plan/plan.h:1: [layers go down] includes "
                "announcements/store/store.h: announcements/store (row 2 of the announcements' table) stands "
                "above announcements/plan (row 1 of the announcements' table)",
            ),
            (
                "an include of a target that is not linked",
                {"apps/desktop/src/memory/memory.cpp": '#include "updates/gate.h"\n'},
                "apps/desktop/src/memory/memory.cpp:1: [include what you link] includes updates/gate.h of "
                "tavix-updates, which tavix-memory does not link",
            ),
            (
                "an include of what a linked target links privately",
                {"apps/desktop/src/chat/commands/commands.h": '#include "updates/gate.h"\n'},
                "apps/desktop/src/chat/commands/commands.h:1: [include what you link] includes updates/gate.h "
                "of tavix-updates, which tavix-chat-commands does not link",
            ),
            (
                "a test that includes what its program does not link",
                {"apps/desktop/src/chat/tests/turns_test.cpp": '#include "memory/memory.h"\n',
                 "apps/desktop/src/memory/memory.h": ""},
                "apps/desktop/src/chat/tests/turns_test.cpp:1: [include what you link] includes memory/memory.h "
                "of tavix-memory, which chat-tests does not link",
            ),
            (
                "a link up a layer",
                {"apps/desktop/src/ipc/CMakeLists.txt": "tavix_feature(tavix-ipc PRIVATE tavix-updates)\n"},
                "apps/desktop/src/ipc: [layers go down] tavix-ipc links tavix-updates: "
                "updates (layer 1, above chat_store) stands above ipc (layer 0)",
            ),
            (
                "a cycle within a layer",
                {"apps/desktop/src/updates/CMakeLists.txt": "tavix_feature(tavix-updates PUBLIC tavix-memory)\n",
                 "apps/desktop/src/memory/CMakeLists.txt":
                     "tavix_feature(tavix-memory PRIVATE tavix-chat-store tavix-updates)\n"},
                "apps/desktop/src/memory: [links make no cycle] tavix-updates -> tavix-memory -> tavix-updates",
            ),
            (
                "a library that links the application",
                {"libs/tavix-base/CMakeLists.txt": "tavix_library(tavix-base PRIVATE tavix-ipc)\n"},
                "libs/tavix-base: [libraries stand apart] tavix-base links tavix-ipc, a part of the application",
            ),
            (
                "an include up a layer through ../",
                {"apps/desktop/src/chat_store/store.cpp": '#include "../chat/turns.h"\n'},
                "apps/desktop/src/chat_store/store.cpp:1: [layers go down] includes ../chat/turns.h "
                "(apps/desktop/src/chat/turns.h): chat (layer 2) stands above chat_store (layer 1)",
            ),
            (
                "an include beside the file that reaches a nested folder of a higher layer",
                {"apps/desktop/src/chat/turns.cpp": '#include "commands/commands.h"\n'},
                "apps/desktop/src/chat/turns.cpp:1: [layers go down] includes commands/commands.h "
                "(apps/desktop/src/chat/commands/commands.h): chat/commands (layer 3) stands above chat (layer 2)",
            ),
            (
                "an include in angle brackets",
                {"apps/desktop/src/chat/turns.cpp": '#include <string>\n#include <chat/commands/commands.h>\n'},
                "apps/desktop/src/chat/turns.cpp:2: [layers go down] includes chat/commands/commands.h: "
                "chat/commands (layer 3) stands above chat (layer 2)",
            ),
            (
                "an include in angle brackets of a target that is not linked",
                {"apps/desktop/src/memory/memory.cpp": "#include <updates/gate.h>\n"},
                "apps/desktop/src/memory/memory.cpp:1: [include what you link] includes updates/gate.h of "
                "tavix-updates, which tavix-memory does not link",
            ),
            (
                "a library that includes the application through a relative path",
                {"libs/tavix-base/src/base.cpp": '#include "../../../apps/desktop/src/chat/turns.h"\n'},
                "libs/tavix-base/src/base.cpp:1: [libraries stand apart] includes "
                "../../../apps/desktop/src/chat/turns.h, which is apps/desktop/src/chat/turns.h of tavix-chat",
            ),
            (
                "a companion that links the application",
                {"companion/protocol/CMakeLists.txt": "tavix_library(tavix-protocol PRIVATE tavix-chat-store)\n"},
                "companion/protocol: [libraries stand apart] tavix-protocol links tavix-chat-store",
            ),
            (
                "a companion that includes the application",
                {"companion/protocol/src/protocol.cpp": '#include <chat_store/store.h>\n'},
                "companion/protocol/src/protocol.cpp:1: [libraries stand apart] includes chat_store/store.h",
            ),
            (
                "a link up a layer named through a variable",
                {"apps/desktop/src/chat_store/CMakeLists.txt":
                     "set(above tavix-chat)\ntavix_feature(tavix-chat-store PUBLIC tavix-ipc PRIVATE ${above})\n"},
                "apps/desktop/src/chat_store: [layers go down] tavix-chat-store links tavix-chat: "
                "chat (layer 2) stands above chat_store (layer 1)",
            ),
            (
                "a symlink beside the file to a header of a higher layer",
                {"apps/desktop/src/chat_store/turns.h": Link("../chat/turns.h"),
                 "apps/desktop/src/chat_store/store.cpp": '#include "turns.h"\n'},
                "apps/desktop/src/chat_store/turns.h: [includes name their file] is a symlink to ../chat/turns.h",
            ),
            (
                "a symlinked folder",
                {"apps/desktop/src/chat_store/up": Link("../chat")},
                "apps/desktop/src/chat_store/up: [includes name their file] is a symlink to ../chat",
            ),
            (
                "an include of a macro",
                {"apps/desktop/src/chat_store/store.cpp": '#define UP "../chat/turns.h"\n#include UP\n'},
                "apps/desktop/src/chat_store/store.cpp:2: [includes name their file] #include UP names no file",
            ),
            (
                "a directive after a comment",
                {"apps/desktop/src/chat_store/store.cpp": '/* a */ #include "../chat/turns.h"\n'},
                "apps/desktop/src/chat_store/store.cpp:1: [layers go down] includes ../chat/turns.h",
            ),
            (
                "a directive split by a line continuation",
                {"apps/desktop/src/chat_store/store.cpp": '#include <string>\n#inc\\\nlude "../chat/turns.h"\n'},
                "apps/desktop/src/chat_store/store.cpp:2: [layers go down] includes ../chat/turns.h",
            ),
            (
                "a link up a layer appended to a variable",
                {"apps/desktop/src/chat_store/CMakeLists.txt":
                     "set(extra)\nlist(APPEND extra tavix-chat)\n"
                     "tavix_feature(tavix-chat-store PUBLIC tavix-ipc PRIVATE ${extra})\n"},
                "apps/desktop/src/chat_store: [layers go down] tavix-chat-store links tavix-chat",
            ),
            (
                "a link up a layer in a generator expression",
                {"apps/desktop/src/chat_store/CMakeLists.txt":
                     "tavix_feature(tavix-chat-store PUBLIC tavix-ipc PRIVATE $<LINK_ONLY:tavix-chat>)\n"},
                "apps/desktop/src/chat_store: [layers go down] tavix-chat-store links tavix-chat",
            ),
            (
                "a link up a layer written in another folder, which blames the folder of the target",
                {"apps/desktop/src/announcements/CMakeLists.txt": (
                    "tavix_add_subdirectories(.)\ntavix_feature(tavix-announcements PRIVATE tavix-announcements-store)\n"
                    "target_link_libraries(tavix-memory PRIVATE tavix-chat)\n")},
                "apps/desktop/src/memory: [layers go down] tavix-memory links tavix-chat: "
                "chat (layer 2) stands above memory (layer 1, above chat_store)",
            ),
            (
                "a folder that the table leaves out",
                {"apps/desktop/src/voice/CMakeLists.txt": "tavix_feature(tavix-voice PUBLIC tavix-ipc)\n"},
                "apps/desktop/src/voice: [every folder has a layer] tavix-voice is not in the layer table",
            ),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                code, lines = check(changes)
                self.assertEqual(code, 1)
                self.assertTrue(any(line.startswith(expected) for line in lines), "\n".join(lines))

    def test_a_variable_names_a_link(self):
        code, lines = check({
            "apps/desktop/src/CMakeLists.txt": "set(gate tavix-updates)\n",
            "apps/desktop/src/memory/CMakeLists.txt": "tavix_feature(tavix-memory PRIVATE tavix-chat-store ${gate})\n",
            "apps/desktop/src/memory/memory.cpp": '#include "updates/gate.h"\n',
        })
        self.assertEqual((code, lines), (0, []))

    def test_an_include_that_the_compiler_does_not_read_is_none(self):
        code, lines = check({"apps/desktop/src/chat_store/store.cpp": (
            '#include "chat_store/store.h"\n'
            '#if 0\n#include "chat/turns.h"\n#else\n#include "ipc/ipc.h"\n#endif\n'
            '/*\n#include "chat/turns.h"\n*/\n'
            '// #include "chat/turns.h"\n'
            'const char* text = R"(\n#include "chat/turns.h"\n)";\n'
        )})
        self.assertEqual((code, lines), (0, []))

    def test_a_page_without_the_table_stops_the_check(self):
        code, lines = check({"docs/architecture.md": "# Architecture\n"})
        self.assertEqual((code, lines), (1, []))


if __name__ == "__main__":
    unittest.main()
