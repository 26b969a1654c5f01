#!/usr/bin/env python3
"""Checks the product's #include graph against its layers.

Libraries point down only: viewer -> settings -> support -> gif -> platform. The widget helpers
(widgets/) sit on the GIF library and the platform beside that chain, and only the viewer uses
them. The picture kinds (platform/pictures/) sit on platform and only the viewer uses them.
gif/codec and gif/color stand below the GIF model: from gif/ they may include only the library's
exception header. gif/, platform/ and tools/ include no Qt Widgets header, so that the library
builds and runs without a display. tools/ uses the GIF library and the platform only. No file
includes itself through others.

Usage: include_graph.py [--root DIR] [--qt-include-dir DIR]
Prints one line per broken rule and exits with 1 when there is any.
"""

import argparse
import os
import re
import sys

GIF_LIBRARY = {"gif", "gif/codec", "gif/color", "platform"}
# Headers of gif/ that are not the model: the byte and colour levels below it may use them.
GIF_SHARED_HEADERS = {"gif/gif_exception.h"}

# The folders (and single headers) each folder may include from, its own included.
ALLOWED = {
    "platform": {"platform"},
    "platform/pictures": {"platform/pictures", "platform"},
    "gif/codec": {"gif/codec", "platform"} | GIF_SHARED_HEADERS,
    "gif/color": {"gif/color", "platform"} | GIF_SHARED_HEADERS,
    "gif": GIF_LIBRARY,
    "widgets": {"widgets"} | GIF_LIBRARY,
    "support": {"support"} | GIF_LIBRARY,
    "settings": {"settings", "support"} | GIF_LIBRARY,
    "viewer": {"viewer", "settings", "support", "widgets", "platform/pictures", "resources"}
    | GIF_LIBRARY,
    "tools": {"tools"} | GIF_LIBRARY,
    # The resource library, and the generator of the credit animation, which uses the GIF library.
    "resources": {"resources"} | GIF_LIBRARY,
}

NO_WIDGETS = {"platform", "platform/pictures", "gif", "gif/codec", "gif/color", "tools"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative_path):
    """The layer a file belongs to: its deepest folder named in ALLOWED (a subfolder of viewer/
    belongs to viewer), or None for files outside the product."""
    folder = os.path.dirname(relative_path)
    while folder:
        if folder in ALLOWED:
            return folder
        folder = os.path.dirname(folder)
    return None


def widget_header_names(qt_include_dir):
    """The bare header names (<QWidget>) that Qt's widget modules provide."""
    names = set()
    if not qt_include_dir or not os.path.isdir(qt_include_dir):
        return names
    for module in os.listdir(qt_include_dir):
        if module.endswith("Widgets") or module == "QtPrintSupport":
            module_dir = os.path.join(qt_include_dir, module)
            if os.path.isdir(module_dir):
                names.update(os.listdir(module_dir))
    return names


def is_widget_include(name, widget_names):
    module = name.split("/", 1)[0]
    if "/" in name or module.startswith("Qt"):
        return module.endswith("Widgets") or module == "QtPrintSupport"
    return name in widget_names


def product_files(root):
    top_folders = sorted({folder.split("/")[0] for folder in ALLOWED})
    for top in top_folders:
        for directory, subdirectories, names in os.walk(os.path.join(root, top)):
            subdirectories.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root)


def resolve(root, including_file, kind, name):
    """The included file relative to root, or None when it is not a file of the tree (a system
    header, a generated one)."""
    candidates = [os.path.join(os.path.dirname(including_file), name)] if kind == '"' else []
    candidates.append(name)
    for candidate in candidates:
        relative = os.path.normpath(candidate)
        if not relative.startswith("..") and os.path.isfile(os.path.join(root, relative)):
            return relative
    return None


def find_cycles(graph):
    """Strongly connected components with more than one file, or a file including itself
    (Tarjan's algorithm, iterative)."""
    index = {}
    lowlink = {}
    on_stack = set()
    stack = []
    cycles = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = lowlink[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = lowlink[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    lowlink[node] = min(lowlink[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                lowlink[parent] = min(lowlink[parent], lowlink[node])
            if lowlink[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph.get(node, ()):
                    cycles.append(sorted(component))
    return cycles


def check(root, qt_include_dir):
    """Every broken rule as a line of text, sorted."""
    widget_names = widget_header_names(qt_include_dir)
    findings = []
    graph = {}
    for path in product_files(root):
        folder = folder_of(path)
        graph.setdefault(path, set())
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for line_number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{path}:{line_number}"
                target = resolve(root, path, kind, name)
                if target is None:
                    if folder in NO_WIDGETS and kind == "<" and is_widget_include(name, widget_names):
                        findings.append(
                            f"{where}: includes the Qt Widgets header <{name}>: {folder}/ builds "
                            f"without Qt Widgets")
                    continue
                graph[path].add(target)
                target_folder = folder_of(target)
                if target_folder is None:
                    findings.append(f"{where}: includes {target}, which is outside the product")
                    continue
                allowed = ALLOWED[folder]
                if target_folder not in allowed and target not in allowed:
                    findings.append(
                        f"{where}: includes {target}: {folder}/ may include only from "
                        f"{', '.join(sorted(allowed))}")
    for cycle in find_cycles(graph):
        findings.append(f"include cycle among: {', '.join(cycle)}")
    return sorted(findings)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--qt-include-dir", default="/usr/include/x86_64-linux-gnu/qt6")
    arguments = parser.parse_args()
    findings = check(arguments.root, arguments.qt_include_dir)
    for finding in findings:
        print(finding)
    if findings:
        print(f"include graph: {len(findings)} broken rule(s)", file=sys.stderr)
        return 1
    print("include graph: every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
