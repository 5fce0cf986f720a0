"""The NOLINT check on small files: each comment names what it turns off and why, or the check names the rule."""

import os
import subprocess
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-nolint")
RULE = "[each NOLINT names its checks and why]"


def check(text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "file.cpp")
        with open(path, "w") as f:
            f.write(text)
        done = subprocess.run(["python3", CHECKER, path], capture_output=True, text=True)
        return done.returncode, [line.replace(path, "file.cpp") for line in done.stdout.splitlines()]


class CheckNolint(unittest.TestCase):
    def test_named_checks_with_reasons_pass(self):
        text = (
            "int a = f();  // NOLINT(cert-err33-c): nothing to do if it fails\n"
            "// NOLINTNEXTLINE(bugprone-a,bugprone-b): the macro advances it\n"
            "g();\n"
            "// ICU's macro takes a pointer and advances the offset in its own condition.\n"
            "// NOLINTNEXTLINE(readability-simplify-subscript-expr)\n"
            "h();\n"
            "/* NOLINTBEGIN(concurrency-mt-unsafe): no thread runs yet */\n"
            "setenv();\n"
            "// NOLINTEND(concurrency-mt-unsafe)\n"
            "f();  // NOLINT(bugprone-*): a glob of one family\n"
        )
        self.assertEqual(check(text), (0, []))

    def test_each_breach_names_the_rule(self):
        cases = [
            ("a bare NOLINT", "int a = atoi(s);  // NOLINT\n", "file.cpp:1: " + RULE + " a bare NOLINT"),
            ("empty parentheses", "// NOLINTNEXTLINE(): why\nf();\n", "file.cpp:1: " + RULE + " a bare NOLINTNEXTLINE"),
            ("every check", "f();  // NOLINT(*): all of them\n", "file.cpp:1: " + RULE + " NOLINT(*)"),
            ("no reason", "int a = atoi(s);  // NOLINT(cert-err34-c)\n",
             "file.cpp:1: " + RULE + " NOLINT(cert-err34-c) gives no reason"),
            ("no reason, only punctuation", "f();  // NOLINT(cert-err34-c):\n", "file.cpp:1: " + RULE),
            ("no reason above the next line", "g();\n// NOLINTNEXTLINE(cert-err33-c)\nf();\n",
             "file.cpp:2: " + RULE + " NOLINTNEXTLINE(cert-err33-c) gives no reason"),
            ("a block without a reason", "/* NOLINTBEGIN(cert-err33-c) */\nf();\n// NOLINTEND(cert-err33-c)\n",
             "file.cpp:1: " + RULE + " NOLINTBEGIN(cert-err33-c) gives no reason"),
            ("a bare end", "// NOLINTBEGIN(cert-err33-c): why\nf();\n// NOLINTEND\n",
             "file.cpp:3: " + RULE + " a bare NOLINTEND"),
            ("a NOLINT in a string", 'int p(const char* t) { const char* m = "NOLINT"; return atoi(t); }\n',
             "file.cpp:1: " + RULE + " a bare NOLINT"),
            ("a second, bare NOLINT", "int a = atoi(s);  // NOLINT(misc-foo): a reason; NOLINT\n",
             "file.cpp:1: " + RULE + " a bare NOLINT"),
            ("globs that add up to every check",
             "f();  // NOLINT(bugprone-*,cert-*,concurrency-*,performance-*,modernize-*,readability-*,misc-*): x\n",
             "file.cpp:1: " + RULE + " NOLINT(bugprone-*"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                code, lines = check(text)
                self.assertEqual(code, 1)
                self.assertTrue(any(line.startswith(expected) for line in lines), "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
