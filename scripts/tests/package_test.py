"""The package installed and uninstalled under a home folder of its own, with what the program adds when it runs:
nothing of Tavix stays but the data folder, and the person's own settings stay as they were."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package")
ID = "com.tavix.desktop"
PERSONS_LIST = (
    "# my settings\n[Default Applications]\ntext/html=firefox.desktop\n\n"
    "[Added Associations]\ntext/html=firefox.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n"
)
# As the program registers its links, and as older versions did too.
LIST_WITH_LINKS = PERSONS_LIST.replace(
    "text/html=firefox.desktop\n\n",
    f"text/html=firefox.desktop\nx-scheme-handler/tvix={ID}.links.desktop\n\n",
).replace("text/html=firefox.desktop;\n", f"text/html=firefox.desktop;\nx-scheme-handler/tvix={ID}.links.desktop;\n")


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Package(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.home = os.path.join(self.folder, "home")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")} | {"HOME": self.home}

    def package(self, *arguments):
        done = subprocess.run([PACKAGE, *arguments], env=self.env, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def leftovers(self, data_folder):
        found = []
        for top, folders, files in os.walk(self.home):
            folders[:] = [name for name in folders if os.path.join(top, name) != data_folder]
            for name in folders + files:
                path = os.path.join(top, name)
                if "tavix" in name.lower() or (name in files and b"tavix" in read(path).lower()):
                    found.append(os.path.relpath(path, self.home))
        return sorted(found)

    def install(self):
        programs = os.path.join(self.folder, "programs")
        os.makedirs(programs)
        for name in ["tavix-desktop", "skerv-windows", "tavix-browser-host"]:
            shutil.copy("/bin/true", os.path.join(programs, name))
        packed = os.path.join(self.folder, "packed")
        self.package("--install", "--from", programs, "--version", "1.0.0", "--output", packed)

    def test_uninstall_leaves_the_data_folder_and_the_persons_settings(self):
        mine = os.path.join(self.home, ".local/bin/mine")
        write(mine, "#!/bin/sh\n", 0o755)
        self.install()
        share = os.path.join(self.home, ".local/share")
        self.assertTrue(os.path.exists(os.path.join(share, f"applications/{ID}.desktop")))

        # What the program puts there as it runs.
        config = os.path.join(self.home, ".config")
        data_folder = os.path.join(share, ID)
        write(os.path.join(data_folder, "chat.db"), "agents")
        write(os.path.join(share, f"applications/{ID}.links.desktop"), "[Desktop Entry]\n")
        write(os.path.join(config, f"autostart/{ID}.desktop"), "[Desktop Entry]\n")
        write(os.path.join(config, "mimeapps.list"), LIST_WITH_LINKS, 0o664)
        write(os.path.join(self.home, ".cache/tavix/images/base.qcow2"), "disk")

        said = self.package("--uninstall")
        self.assertIn(data_folder, said)
        self.assertEqual(self.package("--uninstall"), said)
        self.assertEqual(self.leftovers(data_folder), [])
        self.assertEqual(read(os.path.join(data_folder, "chat.db")), b"agents")
        list_file = os.path.join(config, "mimeapps.list")
        self.assertEqual(read(list_file).decode(), PERSONS_LIST)
        self.assertEqual(stat.S_IMODE(os.stat(list_file).st_mode), 0o664)
        self.assertTrue(os.path.exists(mine))

    def test_uninstall_leaves_the_persons_files_that_only_look_like_ours(self):
        # An icon of the person's that is a link to where its program lies, and their own files named tavix.
        share = os.path.join(self.home, ".local/share")
        target = os.path.join(self.home, "apps/notes.png")
        write(target, "png")
        icon = os.path.join(share, "icons/hicolor/48x48/apps/notes.png")
        os.makedirs(os.path.dirname(icon))
        os.symlink(target, icon)
        own = [
            os.path.join(self.home, ".local/bin/tavix-notes"),
            os.path.join(share, "applications/tavix-notes.desktop"),
        ]
        for path in own:
            write(path, "mine")

        self.install()
        self.package("--uninstall")
        self.assertEqual(os.readlink(icon), target)
        self.assertEqual([read(path) for path in own], [b"mine", b"mine"])
        self.assertEqual(os.listdir(os.path.join(share, "icons/hicolor/48x48/apps")), ["notes.png"])


if __name__ == "__main__":
    unittest.main()
