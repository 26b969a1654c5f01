#!/usr/bin/env python3
"""The include-graph check finds each kind of broken rule in a small tree built here, and passes
the same tree when it keeps the rules."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_graph  # noqa: E402

# A tree that keeps every rule: each layer includes the one below it.
CLEAN_TREE = {
    "platform/stream.h": '#include <QImage>\n#include <vector>\n',
    "platform/pictures/jpeg_image.h": '#include "platform/stream.h"\n',
    "gif/gif_exception.h": '#include "platform/stream.h"\n',
    "gif/gif_image.h": '#include "gif/codec/lzw_decoder.h"\n#include "gif/color/octree.h"\n',
    "gif/codec/lzw_decoder.h": '#include "gif/gif_exception.h"\n#include "platform/stream.h"\n',
    "gif/color/octree.h": '#include "../gif_exception.h"\n',
    "widgets/tag_action.h": '#include <QAction>\n#include "gif/gif_image.h"\n',
    "support/about_box.h": '#include <QWidget>\n#include "gif/gif_image.h"\n',
    "settings/form_config.h": '#include "support/about_box.h"\n',
    "viewer/main_window.h": '#include "settings/form_config.h"\n#include "widgets/tag_action.h"\n'
    '#include "platform/pictures/jpeg_image.h"\n#include "resources/image_paths.h"\n',
    "viewer/document/document.h": '#include "viewer/main_window.h"\n#include "settings/form_config.h"\n',
    "resources/image_paths.h": '#include <QString>\n',
    "tools/info_command.cpp": '#include "gif/gif_image.h"\n#include "gif/color/octree.h"\n',
    "tests/unit/anything_test.cpp": '#include "viewer/main_window.h"\n#include <QWidget>\n',
}

# Each case adds one file to the clean tree, or replaces one, and names what the check must say.
BROKEN_CASES = [
    ("a library including a layer above it",
     {"gif/frame.h": '#include "settings/form_config.h"\n'},
     "gif/frame.h:1: includes settings/form_config.h: gif/ may include only from"),
    ("support reaching sideways into the widget helpers",
     {"support/drop_panel.cpp": '#include <vector>\n#include "widgets/tag_action.h"\n'},
     "support/drop_panel.cpp:2: includes widgets/tag_action.h: support/"),
    ("settings reaching up into the viewer",
     {"settings/kx_app.cpp": '#include "viewer/main_window.h"\n'},
     "settings/kx_app.cpp:1: includes viewer/main_window.h"),
    ("the codec including the model",
     {"gif/codec/rle.cpp": '#include "gif/gif_image.h"\n'},
     "gif/codec/rle.cpp:1: includes gif/gif_image.h: gif/codec/"),
    ("the colour level including the model through a relative path",
     {"gif/color/cube.cpp": '#include "../gif_image.h"\n'},
     "gif/color/cube.cpp:1: includes gif/gif_image.h: gif/color/"),
    ("a project header named in angle brackets",
     {"platform/canvas.cpp": '#include <gif/gif_image.h>\n'},
     "platform/canvas.cpp:1: includes gif/gif_image.h: platform/"),
    ("the picture kinds used below the viewer",
     {"gif/picture.cpp": '#include "platform/pictures/jpeg_image.h"\n'},
     "gif/picture.cpp:1: includes platform/pictures/jpeg_image.h: gif/"),
    ("the tool using the support layer",
     {"tools/console.cpp": '#include "support/about_box.h"\n'},
     "tools/console.cpp:1: includes support/about_box.h: tools/"),
    ("a product file including a test helper",
     {"viewer/main_window.cpp": '#include "tests/unit/anything_test.cpp"\n'},
     "viewer/main_window.cpp:1: includes tests/unit/anything_test.cpp, which is outside"),
    ("a widget header by class name in the platform",
     {"platform/screen.cpp": '#include <QScreen>\n#include <QWidget>\n'},
     "platform/screen.cpp:2: includes the Qt Widgets header <QWidget>: platform/"),
    ("a widget header by module path in the GIF library",
     {"gif/painter.cpp": '#include <QtWidgets/QApplication>\n'},
     "gif/painter.cpp:1: includes the Qt Widgets header <QtWidgets/QApplication>: gif/"),
    ("a widget module in the codec",
     {"gif/codec/writer.cpp": '#  include <QtWidgets>\n'},
     "gif/codec/writer.cpp:1: includes the Qt Widgets header <QtWidgets>: gif/codec/"),
    ("a widget header in the picture kinds",
     {"platform/pictures/icon.cpp": '#include <QSvgWidget>\n'},
     "platform/pictures/icon.cpp:1: includes the Qt Widgets header <QSvgWidget>"),
    ("a widget header in the tool",
     {"tools/frame_player.cpp": '#include <QLabel>\n'},
     "tools/frame_player.cpp:1: includes the Qt Widgets header <QLabel>: tools/"),
    ("two headers of one folder including each other",
     {"platform/bitmap.h": '#include "platform/canvas.h"\n',
      "platform/canvas.h": '#include "bitmap.h"\n'},
     "include cycle among: platform/bitmap.h, platform/canvas.h"),
    ("a longer cycle across allowed edges",
     {"gif/gif_exception.h": '#include "gif/codec/lzw_decoder.h"\n'},
     "include cycle among: gif/codec/lzw_decoder.h, gif/gif_exception.h"),
    ("a header including itself",
     {"support/utilities.h": '#include "utilities.h"\n'},
     "include cycle among: support/utilities.h"),
]


def write_tree(root, files):
    for path, text in files.items():
        full_path = os.path.join(root, path)
        os.makedirs(os.path.dirname(full_path), exist_ok=True)
        with open(full_path, "w", encoding="utf-8") as file:
            file.write(text)


def fake_qt_headers(root):
    qt = os.path.join(root, "qt")
    for module, names in {
        "QtCore": ["QString"],
        "QtGui": ["QImage", "QScreen"],
        "QtWidgets": ["QAction", "QApplication", "QLabel", "QWidget"],
        "QtSvgWidgets": ["QSvgWidget"],
    }.items():
        write_tree(qt, {f"{module}/{name}": "" for name in names})
    return qt


class IncludeGraphTest(unittest.TestCase):
    def check_tree(self, changes):
        with tempfile.TemporaryDirectory() as directory:
            qt = fake_qt_headers(directory)
            source = os.path.join(directory, "source")
            write_tree(source, {**CLEAN_TREE, **changes})
            return include_graph.check(source, qt)

    def test_a_tree_that_keeps_the_layers_passes(self):
        self.assertEqual(self.check_tree({}), [])

    def test_each_broken_rule_is_reported(self):
        for name, changes, expected in BROKEN_CASES:
            with self.subTest(name):
                findings = self.check_tree(changes)
                self.assertEqual(len(findings), 1, findings)
                self.assertTrue(findings[0].startswith(expected), findings[0])


if __name__ == "__main__":
    unittest.main()
