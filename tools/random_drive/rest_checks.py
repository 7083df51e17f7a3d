"""Where the app's windows, panels and sliding buttons stand when nothing moves them any more.

Every move of these takes at most 1.5 s; after a few quiet seconds each one that is on the
screen must stand at its open (or shown) place. One that stands elsewhere was stopped part-way,
most likely by a screen's twenty-minute reset cancelling its transition.

    faults = part_way(tree, content_width=1280, tablet=True)   # [] when all is at rest
    stuck = same_faults(faults, part_way(later_tree, 1280, True))
"""

TOLERANCE = 0.5


def _rules(content_width, tablet):
    """(name or name prefix ending in "*", property, the value at rest)."""
    rules = [
        ("settings_group", "y", 0),          # the settings window, slid down
        ("close_settings", "alpha", 0.6),    # its dimmer, faded in
        ("dyk", "y", 0),                     # the did-you-know panel
        ("close_doYouKnow", "alpha", 0.6),
        ("social_group", "alpha", 1),        # the share window
        ("share_message_window", "alpha", 1),  # the window a share's message is written in
        ("back_button-*", "x", 0),           # every screen's back button, slid in
        ("go_to_store_rect", "alpha", 0.6),  # My cartoons' prompt when nothing is downloaded
        ("go_to_store", "alpha", 1),
        ("favourite_on-*", "alpha", 1),      # the card's favourite mark, faded in
        # The card's action button slides to the right edge on every profile.
        ("download", "x", content_width),
        ("downloading", "x", content_width),
        ("watch", "x", content_width),
    ]
    if tablet:
        rules += [("social", "y", 0), ("delete", "y", 0), ("favourite_of-*", "y", 0)]
    else:
        rules += [("social", "x", content_width), ("delete", "x", content_width), ("favourite_of-*", "x", 0)]
    return rules


def _matches(pattern, name):
    return name.startswith(pattern[:-1]) if pattern.endswith("*") else name == pattern


def _turned_to(rotation, step):
    """Whether the rotation is a whole number of turns of `step` degrees."""
    r = rotation % step
    return min(r, step - r) <= TOLERANCE


def part_way(tree, content_width, tablet):
    """Every object of the tree that is not where its move ends: (name, property, value, expected)."""
    faults = []
    rules = _rules(content_width, tablet)
    for entry in tree:
        name = entry.get("name", "")
        if not name or entry.get("kind") in ("alert", "textField", "webView", "video", "ad"):
            continue
        for pattern, prop, expected in rules:
            if not _matches(pattern, name):
                continue
            value = entry.get(prop)
            if isinstance(value, (int, float)) and abs(value - expected) > TOLERANCE * (0.02 if prop == "alpha" else 1):
                faults.append((name, prop, round(value, 3), expected))
        rotation = entry.get("rotation")
        if not isinstance(rotation, (int, float)):
            continue
        # The next-fact button turns to 0 or 180 degrees; the catalogue's update button turns
        # whole turns while an update runs and stands upright between them.
        if name == "dyk_tip" and not _turned_to(rotation, 180):
            faults.append((name, "rotation", round(rotation, 3), "0 or 180"))
        if name == "update" and not _turned_to(rotation, 360):
            faults.append((name, "rotation", round(rotation, 3), "0 or 360"))
    return faults


def same_faults(earlier, later):
    """The faults of an earlier look that a later one sees at the same values."""
    return [f for f in later if f in earlier]
