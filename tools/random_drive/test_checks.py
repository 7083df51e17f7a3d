#!/usr/bin/env python3
"""The random-input tool's checks find what they are there to find: a documents folder with
each kind of damage planted, a dump with each window stopped part-way, and the same at rest.

    python3 tools/random_drive/test_checks.py
"""

import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # the checkout stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from rest_checks import part_way, same_faults  # noqa: E402
from stored_tables import Allowed, Library, lost_data, table_faults, temporaries  # noqa: E402


def record(episode_id, downloaded=False, favourite=False):
    return {"id": episode_id, "is_downloaded": downloaded, "is_favourite": favourite, "is_new": False,
            "now_downloading": False, "thumbnail": episode_id + ".ru.thumbnail.png",
            "screenshot": episode_id + ".ru.screenshot.png", "video": {"file": episode_id + ".ru.mp4"}}


class Folder:
    """A documents folder as a clean run leaves it: two episodes, one downloaded and favourite."""

    def __init__(self, root):
        self.root = root
        self.write("lumetta.settings", [record("ep1", True, True), record("ep 2")])
        for name in ("ep1.ru.thumbnail.png", "ep1.ru.screenshot.png", "ep1.ru.mp4", "ep 2.ru.thumbnail.png",
                     "ep 2.ru.screenshot.png"):
            self.write_text(name, "x")
        self.write("lumetta.sounds", {"isMusic": True, "isSound": False})
        self.write("lumetta.build.settings", {"build": "0000", "iter": 3})
        self.write("ru.reklama.json", [{"name": "a", "text": "b", "url": "https://example.org"}])
        self.write("analytics.dat", {"2014-2-24": {"Загрузка: ep1": 2}})
        self.write("analytics.post", {})

    def write(self, name, table):
        self.write_text(name, json.dumps(table, ensure_ascii=False))

    def write_text(self, name, text):
        with open(os.path.join(self.root, name), "w", encoding="utf-8") as f:
            f.write(text)

    def faults(self, before=None, allowed=None):
        after = Library.read(self.root)
        found = table_faults(self.root) + after.faults(self.root)
        if before:
            found += lost_data(before, after, allowed or Allowed())
        return found


class StoredTables(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = Folder(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_clean_folder_has_no_fault(self):
        self.assertEqual(self.folder.faults(), [])

    def test_every_planted_damage_is_found(self):
        cases = [
            ("lumetta.settings", "[{\"id\": \"ep1\"", "lumetta.settings is damaged"),
            ("lumetta.settings", json.dumps({"id": "ep1"}), "lumetta.settings is damaged"),
            ("lumetta.sounds", json.dumps({"isMusic": 1, "isSound": True}), "lumetta.sounds is damaged"),
            ("lumetta.build.settings", json.dumps({"build": "0000", "iter": -1}), "lumetta.build.settings"),
            ("ru.reklama.json", json.dumps([{"name": "a"}]), "ru.reklama.json is damaged"),
            ("analytics.dat", json.dumps({"yesterday": {"x": 1}}), "analytics.dat is damaged"),
            ("analytics.dat", json.dumps({"2014-2-24": {"x": 0}}), "analytics.dat is damaged"),
            ("analytics.post", json.dumps({"post_id": "p"}), "analytics.post is damaged"),
            ("lumetta.settings.damaged", "[]", "lumetta.settings.damaged appeared"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                folder = Folder(tempfile.mkdtemp(dir=self.tmp.name))
                folder.write_text(name, text)
                self.assertTrue(any(expected in f for f in folder.faults()), folder.faults())

    def test_the_library_agrees_with_its_files(self):
        os.remove(os.path.join(self.folder.root, "ep1.ru.mp4"))
        os.remove(os.path.join(self.folder.root, "ep 2.ru.thumbnail.png"))
        self.folder.write("lumetta.settings", [record("ep1", True), record("ep 2"), record("ep 2")])
        faults = "\n".join(self.folder.faults())
        self.assertIn("'ep1' is marked downloaded but ep1.ru.mp4 is not there", faults)
        self.assertIn("'ep 2' has no thumbnail file", faults)
        self.assertIn("'ep 2' is in the library twice", faults)

    def test_what_the_user_had_may_go_only_as_the_user_asked(self):
        before = Library.read(self.folder.root)
        self.folder.write("lumetta.settings", [record("ep1")])
        os.remove(os.path.join(self.folder.root, "ep1.ru.mp4"))
        faults = "\n".join(self.folder.faults(before))
        self.assertIn("'ep 2' vanished", faults)
        self.assertIn("'ep1' is no longer downloaded", faults)
        self.assertIn("'ep1' is no longer a favourite", faults)
        allowed = Allowed()
        allowed.deleted.add("ep1")  # a confirmed deletion also takes the favourite away
        self.assertEqual([f for f in self.folder.faults(before, allowed) if "ep1" in f], [])

    def test_a_temporary_made_again_is_another_file(self):
        path = os.path.join(self.folder.root, "ep1.ru.thumbnail.png.download")
        self.folder.write_text("ep1.ru.thumbnail.png.download", "x")
        self.folder.write_text("notes.part-abcdef", "x")  # not one of the app's
        first = temporaries(self.folder.root)
        self.assertEqual({name for name, _, _ in first}, {"ep1.ru.thumbnail.png.download"})
        os.remove(path)
        self.folder.write_text("ep1.ru.thumbnail.png.download", "y")
        st = os.stat(path)
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + 1000))
        self.assertEqual(first & temporaries(self.folder.root), set())


def entry(name, **values):
    e = {"name": name, "kind": "image", "depth": 2, "x": 0, "y": 0, "alpha": 1, "rotation": 0}
    e.update(values)
    return e


class RestChecks(unittest.TestCase):
    def test_each_window_and_button_has_its_place_at_rest(self):
        at_rest = [entry("settings_group", kind="group"), entry("close_settings", alpha=0.6), entry("dyk", kind="group"),
                   entry("close_doYouKnow", alpha=0.6), entry("dyk_tip", rotation=180), entry("social_group", kind="group"),
                   entry("back_button-s"), entry("favourite_on-ep1"), entry("download", x=1280),
                   entry("social", x=854), entry("update", rotation=720)]
        self.assertEqual(part_way(at_rest[:-2], 1280, True), [])
        self.assertEqual(part_way(at_rest[-2:], 854, False), [])
        cases = [
            (entry("settings_group", y=-181), 1280, True),
            (entry("close_doYouKnow", alpha=0.3), 1280, True),
            (entry("dyk", y=-109), 854, False),
            (entry("dyk_tip", rotation=66), 800, False),
            (entry("back_button-m", x=-60), 1280, True),
            (entry("favourite_of-ep 2", y=-40), 1280, True),
            (entry("favourite_of-ep 2", x=-40), 800, False),
            (entry("share_message_window", alpha=0.69), 1280, True),
            (entry("update", rotation=204), 1280, True),
        ]
        for e, width, tablet in cases:
            with self.subTest(name=e["name"]):
                self.assertEqual(len(part_way([e], width, tablet)), 1)

    def test_only_what_stood_still_at_every_look_is_stuck(self):
        first = part_way([entry("update", rotation=204), entry("back_button-m", x=-60)], 1280, True)
        later = part_way([entry("update", rotation=246), entry("back_button-m", x=-60)], 1280, True)
        self.assertEqual(same_faults(first, later), [("back_button-m", "x", -60, 0)])


if __name__ == "__main__":
    unittest.main()
