#!/usr/bin/env python3
"""The house check against small trees: each up-arrow it exists to catch is caught, with a line
that names the file and the arrow, and the arrows the order allows pass."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import house  # noqa: E402

# Headers every case may include or declare from.
BASE = {
    "platform/Platform.h": "#pragma once\n",
    "platform/render/TreeRenderer.h": "#pragma once\nclass TreeRenderer {\n};\n",
    "platform/headless/HeadlessBackend.h": "#pragma once\nclass HeadlessBackend {\n};\n",
    "shell/Element.h": "#pragma once\nstruct ElementDescriptor {\n};\n",
    "shell/AppContext.h": '#pragma once\n#include "platform/Platform.h"\nstruct AppContext {\n    void log();\n};\n',
    "library/EpisodeRecord.h": "#pragma once\nstruct EpisodeRecord {\n};\n",
    "library/Library.h": "#pragma once\nclass Library {\n};\n",
    "screens/ShareWindow.h": "#pragma once\nclass ShareWindow {\n};\n",
    "app/Dispatcher.h": "#pragma once\nclass Dispatcher {\n};\n",
}

# (file, its text, the lines expected: each a part of one problem line; none: the tree passes)
CASES = [
    # Today's up-arrows, put back.
    ("shell/AppContext.h", '#include "library/EpisodeRecord.h"\n',
     ["src/shell/AppContext.h:1: shell includes library/EpisodeRecord.h: library lies above shell"]),
    ("outreach/Social.cpp", '#include "screens/ShareWindow.h"\n',
     ["src/outreach/Social.cpp:1: outreach includes screens/ShareWindow.h: screens lies above outreach"]),
    ("app/AppContext.cpp", '#include "shell/AppContext.h"\nvoid AppContext::log() {}\n',
     ["src/app/AppContext.cpp:2: defines AppContext::log, which src/shell/AppContext.h declares"]),
    ("shell/Modules.h", "class Library;\nclass Dispatcher;\n",
     ["src/shell/Modules.h:1: shell declares Library, which library defines: library lies above shell",
      "src/shell/Modules.h:2: shell declares Dispatcher, which app defines: app lies above shell"]),
    # The platform: its interfaces include no backend, app code none either, and no desktop library.
    ("platform/Display.h", '#include "platform/render/TreeRenderer.h"\n',
     ["platform includes platform/render/TreeRenderer.h: platform/render is a backend"]),
    ("app/App.cpp", '#include "platform/headless/HeadlessBackend.h"\n',
     ["app includes platform/headless/HeadlessBackend.h: platform/headless is a backend"]),
    ("platform/render/Font.cpp", '#include "platform/headless/HeadlessBackend.h"\n',
     ["platform/render includes only platform"]),
    ("shell/Screen.cpp", "#include <SDL.h>\n", ["shell includes <SDL.h>: only the backends"]),
    ("screens/Video.cpp", "#include <mpv/client.h>\n", ["screens includes <mpv/client.h>"]),
    ("library/Fetch.cpp", "#include <curl/curl.h>\n", ["library includes <curl/curl.h>"]),
    # Nothing escapes by standing outside the rooms or by naming no file.
    ("extras/Helper.cpp", "", ["src/extras/Helper.cpp: lies in no room of the house"]),
    ("shell/Texts.cpp", '#include "Texts.h"\n', ['shell includes "Texts.h", which names no file']),
    # What the order allows.
    ("layouts/Layouts.cpp", '#include "shell/Element.h"\n', None),
    ("app/Modules.cpp", '#include "screens/ShareWindow.h"\n#include "library/Library.h"\nclass Library;\n', None),
    ("driver/Session.cpp", '#include "platform/headless/HeadlessBackend.h"\n', None),
    ("platform/headless/Screen.cpp", '#include "platform/render/TreeRenderer.h"\n#include <SDL.h>\n', None),
    ("library/Library.cpp", '#include "library/Library.h"\n#include <nlohmann/json.hpp>\n', None),
    ("shell/AppContext.cpp", '#include "shell/AppContext.h"\nvoid AppContext::log() {}\n', None),
    ("main.cpp", '#include "platform/headless/HeadlessBackend.h"\n', None),
]


def check_tree(files):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for name, text in files.items():
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return house.check(src)


class HouseCheck(unittest.TestCase):
    def test_the_base_tree_passes(self):
        self.assertEqual(check_tree(BASE), [])

    def test_each_case(self):
        for name, text, expected in CASES:
            with self.subTest(file=name):
                tree = dict(BASE)
                tree[name] = text
                problems = check_tree(tree)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), len(expected), problems)
                    for part in expected:
                        self.assertTrue(any(part in line for line in problems), (part, problems))


if __name__ == "__main__":
    unittest.main()
