#!/usr/bin/env python3
"""scripts/tidy skips a source only while everything its check reads is unchanged: the cache key
must follow the source, its headers, their comments (NOLINT) and its flags, and must not follow
files the source does not read or the checkout's path. And it checks the product's sources only,
as the product compiles them, in a form clang-tidy can read."""

import json
import os
import shutil
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "tidy")


def load_tidy(root):
    """The script's functions, with its checkout root set to root."""
    namespace = {"__file__": os.path.join(root, "scripts", "tidy"), "__name__": "tidy"}
    with open(SCRIPT, encoding="utf-8") as file:
        exec(compile(file.read(), SCRIPT, "exec"), namespace)
    return namespace


TREE = {
    "platform/stream.h": "#pragma once\n// A stream.\ninline int Size() { return 1; }\n",
    "platform/unused.h": "#pragma once\ninline int Unused() { return 2; }\n",
    "platform/stream.cpp": '#include "platform/stream.h"\n// Reads.\nint Read() { return Size(); }\n',
}

# Each change to the tree (a file and its new text), and whether the check of stream.cpp must run
# again after it.
CHANGES = [
    ("code in an included header", "platform/stream.h",
     "#pragma once\n// A stream.\ninline int Size() { return 3; }\n", True),
    ("a NOLINT comment in an included header", "platform/stream.h",
     "#pragma once\n// A stream. NOLINT\ninline int Size() { return 1; }\n", True),
    ("a comment in the source", "platform/stream.cpp",
     '#include "platform/stream.h"\n// Reads. NOLINT\nint Read() { return Size(); }\n', True),
    ("a header the source does not include", "platform/unused.h",
     "#pragma once\ninline int Unused() { return 4; }\n", False),
]


class TidyCacheTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory)

    def make_tree(self, name):
        root = os.path.join(self.directory, name)
        for path, text in TREE.items():
            self.write(root, path, text)
        return root

    @staticmethod
    def write(root, path, text):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as file:
            file.write(text)

    @staticmethod
    def key(root, flags=()):
        tidy = load_tidy(root)
        clang = tidy["clang_for"](tidy["tidy_version"]())
        entry = {"directory": os.path.join(root, "build"),
                 "file": os.path.join(root, "platform/stream.cpp"),
                 "arguments": ["/usr/bin/c++", f"-I{root}", "-std=c++20", *flags, "-o",
                               "stream.o", "-c", os.path.join(root, "platform/stream.cpp")]}
        os.makedirs(entry["directory"], exist_ok=True)
        key = tidy["check_key"](entry, clang, b"fixed")
        assert key, "the source did not preprocess"
        return key

    def test_the_key_follows_what_the_check_reads(self):
        root = self.make_tree("checkout")
        before = self.key(root)
        for name, path, text, changes in CHANGES:
            with self.subTest(name):
                original = TREE[path]
                self.write(root, path, text)
                try:
                    self.assertEqual(self.key(root) != before, changes)
                finally:
                    self.write(root, path, original)

    def test_the_key_follows_the_flags(self):
        root = self.make_tree("checkout")
        self.assertNotEqual(self.key(root), self.key(root, ["-DPELO_EXTRA=1"]))

    def test_another_checkout_of_the_same_sources_meets_the_same_key(self):
        self.assertEqual(self.key(self.make_tree("one")), self.key(self.make_tree("elsewhere")))

    def test_only_product_sources_are_checked_as_the_product_compiles_them(self):
        root = self.make_tree("checkout")
        build = os.path.join(root, "build")
        os.makedirs(build)

        def entry(source, output, extra=()):
            return {"directory": build, "file": os.path.join(root, source),
                    "command": f"/usr/bin/c++ -I{root} {' '.join(extra)} -Werror -Winvalid-pch "
                               f"-include {build}/x/CMakeFiles/t.dir/cmake_pch.hxx -fpch-preprocess "
                               f"-o {output} -c {os.path.join(root, source)}"}

        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as file:
            json.dump([
                entry("tests/unit/stream_test.cpp", "tests/CMakeFiles/t.dir/stream_test.cpp.o"),
                entry("bench/stream_bench.cpp", "bench/CMakeFiles/b.dir/stream_bench.cpp.o"),
                entry("build/viewer/mocs_compilation.cpp", "viewer/CMakeFiles/v.dir/m.cpp.o"),
                # A test target that compiles a product source itself, listed first.
                entry("platform/stream.cpp", "tests/CMakeFiles/t.dir/__/platform/stream.cpp.o",
                      ["-DTEST_ONLY"]),
                entry("platform/stream.cpp", "platform/CMakeFiles/p.dir/stream.cpp.o"),
            ], file)
        entries = load_tidy(root)["product_entries"](build)
        self.assertEqual([e["file"] for e in entries], [os.path.join(root, "platform/stream.cpp")])
        arguments = entries[0]["arguments"]
        self.assertNotIn("-DTEST_ONLY", arguments)
        for dropped in ("-Werror", "-Winvalid-pch", "-include", "-fpch-preprocess"):
            self.assertNotIn(dropped, arguments)
        self.assertIn(f"-I{root}", arguments)


if __name__ == "__main__":
    unittest.main()
