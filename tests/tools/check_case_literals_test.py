#!/usr/bin/env python3
"""The number-label check on small source trees: what it reports, what the
allow-list lets through, and the entries it refuses."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_case_literals.py")


def run(files, allowed="", ceiling=0):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "tools"), exist_ok=True)
        with open(os.path.join(root, "tools", "case_literals_allowed.txt"), "w") as f:
            f.write(allowed)
            if ceiling is not None:
                f.write(f"family comparisons: {ceiling}  # the ceiling\n")
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CaseLiterals(unittest.TestCase):
    def test_reports_number_labels_in_every_spelling(self):
        cases = [
            "case 3:", "case -1:", "case 0x4D:", "case 7u:", "case (4):",
            "case int16_t(5):", "case 1 ... 4:", "case 2: case kName:",
        ]
        for label in cases:
            with self.subTest(label=label):
                code, out = run({"app/a.cpp": f"void f(int x) {{ switch (x) {{ {label} break; }} }}\n"})
                self.assertEqual(code, 1, out)
                self.assertIn("app/a.cpp:1:", out)

    def test_names_characters_comments_and_other_folders_pass(self):
        code, out = run({
            "app/a.cpp": (
                "switch (x) { case kBrushTool: case Kind::kValue32: case 'a': break; }\n"
                "// case 3: in a comment\n/* case 4:\n case 5: */\n"
                'const char* s = "case 6:";\n'
                "switch (y) { case A::B: break; }\n"),
            "tests/t.cpp": "switch (x) { case 3: break; }\n",
        })
        self.assertEqual(code, 0, out)

    def test_listed_lines_and_files_pass_and_stale_entries_fail(self):
        files = {"app/a.cpp": "\ncase 3:\n", "BrushEngine/b.cpp": "case 1:\ncase 2:\n"}
        code, out = run(files, "app/a.cpp:2  # a format's tag\nBrushEngine/b.cpp\n")
        self.assertEqual(code, 0, out)
        refused = [
            ("app/a.cpp:1  # moved\nBrushEngine/b.cpp\n", "holds no number label"),
            ("app/a.cpp:2\nBrushEngine/b.cpp\n", "needs a comment"),
            ("app/a.cpp\nBrushEngine/b.cpp\nBrushEngine/c.cpp\n", "has no number label any more"),
        ]
        for allowed, reason in refused:
            with self.subTest(reason=reason):
                code, out = run(files, allowed)
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)

    def test_family_comparisons_count_against_the_ceiling(self):
        counted = [
            "if (v.dab_type == 4) f();", "if (p->kind != 0x2) f();", "if (3 == v.mode) f();",
            "if (type == -1) f();", "if (x.mode() != 2u) f();", "S s{.type = 3, .n = 1};",
            "  .type = 7,",
        ]
        passed = [
            "if (v.dab_type == kDabEraser) f();", "if (stroke_type == 3) f();",
            "if (kind == Kind::kA) f();", "if (mode_count == 2) f();", "if (v.type > 3) f();",
            'log("kind == 3");', "// mode == 1", "if (v.kind == 1.5f) f();", "info.type = 3;",
        ]
        for line in counted:
            with self.subTest(line=line):
                code, out = run({"app/a.cpp": line + "\n"})
                self.assertEqual(code, 1, out)
                self.assertIn("app/a.cpp:1:", out)
                self.assertEqual(run({"app/a.cpp": line + "\n"}, ceiling=1)[0], 0)
        for line in passed:
            with self.subTest(line=line):
                code, out = run({"app/a.cpp": line + "\n"})
                self.assertEqual(code, 0, out)
        code, out = run({"app/a.cpp": "\n"}, ceiling=None)
        self.assertEqual(code, 1, out)
        self.assertIn("ceiling", out)


if __name__ == "__main__":
    unittest.main()
