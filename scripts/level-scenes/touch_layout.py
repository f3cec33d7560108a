"""Lays the scenes' interface out by anchors for any screen and adds the on-screen touch controls.

adapt(objects) takes a scene's objects as make_scenes.py builds them and returns them with:
- the texts of the "Canvas" stacked down the top-left corner (each placed below the one before,
  wrapping clear of the buttons in the top-right corner), the "Menu Button" in the top-right corner;
- a main menu's buttons in two centred columns, its title on top and its help at the bottom;
- for a scene whose player moves: a move stick at the lower left that steers the player's pushes,
  buttons at the lower right for the keys the player's components use (hop, fire, weapons), and a
  pause button that presses Escape; every one of them shown only while the touch screen is used;
- Two Player's sticks in the two lower corners, each steering its own player.
Sizes are interface units (docs/scene-format.md): 56 units are about 9 mm, a thumb.
"""
from scene_parts import obj, E, Q

ESCAPE = 27
MARGIN = 16
TOP_BUTTON = [96, 56]
STICK_RADIUS = 60
PAD = 64
PAD_GAP = 8
# What the texts of the top-left column keep clear of: the top-right buttons and their margins.
TOP_RIGHT_RESERVE = MARGIN + TOP_BUTTON[0] + MARGIN
PUSH_KINDS = ("AddPlayerControlledVelocity", "MoveOneButton")


def _components(o, kind):
    return [c for c in o.get("components", []) if c["type"] == kind]


def _find(objects, name):
    return next((o for o in objects if o.get("name") == name), None)


def _stick(name, anchor, position, steer=True):
    c = {"type": "UIJoystick", "Anchor": anchor, "Position": position, "Radius": STICK_RADIUS, "TouchOnly": True}
    return obj(name, comps=[c])


def _pad(name, label, slot, key=None, axis=None):
    col, row = slot % 2, slot // 2
    c = {"type": "UITouchButton", "Label": label, "Anchor": [1, 1], "Size": [PAD, PAD],
         "Position": [-MARGIN - col * (PAD + PAD_GAP), -MARGIN - row * (PAD + PAD_GAP)]}
    if key is not None:
        c["Key"] = key
    if axis is not None:
        c["Axis"] = axis
    return obj(name, comps=[c])


def pause_button():
    """The pause button: presses Escape, which opens the pause menu; under the menu button."""
    return obj("Pause Button", comps=[{"type": "UITouchButton", "Label": "Pause", "Anchor": [1, 0],
                                       "Position": [-MARGIN, MARGIN + TOP_BUTTON[1] + PAD_GAP],
                                       "Size": TOP_BUTTON, "Key": ESCAPE}])


def _stack_texts(canvas):
    previous = None
    for child in canvas.get("children", []):
        for text in _components(child, "UIText"):
            if "Anchor" in text:
                continue
            text["Anchor"] = [0, 0]
            text["WrapWidth"] = -TOP_RIGHT_RESERVE
            if previous is None:
                text["Position"] = [MARGIN, 12]
            else:
                text["Position"] = [MARGIN, 4]
                text["Below"] = "Canvas/" + previous
            previous = child["name"]
        for button in _components(child, "UIButton"):
            if child["name"] == "Menu Button":
                button.update({"Anchor": [1, 0], "Position": [-MARGIN, MARGIN], "Size": TOP_BUTTON})


def _menu(objects, canvas):
    buttons = [c for c in canvas["children"] if _components(c, "UIButton")]
    rows = (len(buttons) + 1) // 2
    width, height, gap = 156, 56, 8
    for i, child in enumerate(buttons):
        col, row = divmod(i, rows)
        _components(child, "UIButton")[0].update(
            {"Anchor": [0.5, 0], "Size": [width, height],
             "Position": [(col - 0.5) * (width + 2 * gap) if len(buttons) > 1 else 0, 96 + row * (height + gap)]})
    for child in canvas["children"]:
        for text in _components(child, "UIText"):
            if child["name"] == "Title":
                text.update({"Anchor": [0.5, 0], "Position": [0, 24]})
            else:
                text.update({"Anchor": [0.5, 1], "Position": [0, -12]})


def _players(objects):
    return [o for o in objects if o.get("tag") == "Player" and any(c["type"] in PUSH_KINDS for c in o["components"])]


def _steers_ground(push):
    force = push["v3Force"]
    return force[1] == 0 and (force[0] != 0 or force[2] != 0) and push.get("keyPositive", 0) < 0x50000000


def _controls(objects, canvas):
    players = _players(objects)
    if not players:
        return
    children = canvas.setdefault("children", [])
    existing = {c["name"]: c for c in children}
    if "Left Stick" in existing and "Right Stick" in existing:
        # Two players: each lower corner's stick steers the player that names it.
        for name, anchor, x in (("Left Stick", [0, 1], MARGIN + STICK_RADIUS),
                                ("Right Stick", [1, 1], -MARGIN - STICK_RADIUS)):
            stick = _components(existing[name], "UIJoystick")[0]
            stick.update({"Anchor": anchor, "Position": [x, -MARGIN - STICK_RADIUS], "Radius": STICK_RADIUS,
                          "TouchOnly": True})
        children.append(pause_button())
        return
    player = players[0]
    children.append(_stick("Move Stick", [0, 1], [MARGIN + STICK_RADIUS, -MARGIN - STICK_RADIUS]))
    for push in player["components"]:
        if push["type"] in PUSH_KINDS and _steers_ground(push):
            push["Joystick"] = "Canvas/Move Stick"
    # A button for each keyboard key the player's components act on (gamepad keys have their pad).
    pads = []
    for c in player["components"]:
        if c["type"] in PUSH_KINDS and c["v3Force"][1] > 0 and c["keyPositive"] < 0x50000000:
            pads.append(("Jump", c["keyPositive"]))
        elif c["type"] == "ProjectileLauncher" and c["keyFire"] < 0x50000000:
            pads.append(("Fire", c["keyFire"]))
    # The weapon rack's keys, where the scene has one.
    if any(_components(o, "Demo_switch") for o in objects):
        pads += [("Next", E), ("Prev", Q)]
    for slot, (label, key) in enumerate(pads):
        children.append(_pad(f"{label} Button", label, slot, key=key))
    children.append(pause_button())


def adapt(objects):
    canvas = _find(objects, "Canvas")
    if canvas is None:
        return objects
    if _find(objects, "Menu") is not None and _components(_find(objects, "Menu"), "MenuScript"):
        _menu(objects, canvas)
        return objects
    _stack_texts(canvas)
    _controls(objects, canvas)
    return objects
