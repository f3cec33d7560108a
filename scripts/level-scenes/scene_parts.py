"""Building blocks of the level scenes: objects, players, enemies, hazards, goals, HUD."""
import json

W, A, S, D, SPACE, R, E, Q, F = 119, 97, 115, 100, 32, 114, 101, 113, 102
UP, DOWN, LEFT, RIGHT = 0x40000052, 0x40000051, 0x40000050, 0x4000004F
PAD = 0x50000000


def pad(controller, button):
    return PAD + controller * 32 + button


PAD_A, PAD_X, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT = 0, 2, 11, 12, 13, 14


def obj(name, pos=None, comps=None, children=None, tag=None, rot=None, active=None, scale=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = pos
    if rot is not None:
        o["rotation"] = rot
    if scale is not None:
        o["scale"] = scale
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def box(size, color, **extra):
    c = {"type": "PrimitiveRenderer", "Size": size, "Color": color}
    c.update(extra)
    return c


def solid(name, pos, size, color, tag=None, rot=None, extra=None, **render):
    comps = [{"type": "BoxCollider", "Size": size}, box(size, color, **render)]
    if extra:
        comps += extra
    return obj(name, pos, comps, tag=tag, rot=rot)


def lighting(sun=(-0.45, -1.0, -0.3), sun_color=(1, 0.95, 0.85), sky=(0.45, 0.5, 0.6), ground=(0.2, 0.18, 0.16),
             zenith=(0.25, 0.45, 0.8), horizon=(0.75, 0.82, 0.9), below=(0.35, 0.33, 0.3), fog=(60, 250)):
    return obj("Lighting", comps=[{"type": "SceneLighting", "SunDirection": list(sun), "SunColor": list(sun_color),
                                   "SkyAmbient": list(sky), "GroundAmbient": list(ground), "SkyZenith": list(zenith),
                                   "SkyHorizon": list(horizon), "SkyGround": list(below), "FogStart": fog[0],
                                   "FogEnd": fog[1]}])


def camera(target, offset, start, smooth=0.1, fov=60):
    comps = [{"type": "Camera", "FieldOfView": fov}]
    if target:
        comps.append({"type": "CameraFollowPLayer_2", "target": target, "offset": offset, "smoothSpeed": smooth})
    return obj("Main Camera", start, comps, tag="MainCamera")


def fixed_camera(pos, rot, fov=60):
    return obj("Main Camera", pos, [{"type": "Camera", "FieldOfView": fov}], tag="MainCamera", rot=rot)


def push(kind, force, pos_key, neg_key, joystick=None):
    c = {"type": kind, "v3Force": force, "keyPositive": pos_key, "keyNegative": neg_key}
    if joystick:
        c["Joystick"] = joystick
    return c


def player(name="Player", pos=(0, 0.5, 0), color=(0.2, 0.45, 0.95), health=100, kind="AddPlayerControlledVelocity",
           keys=(D, A, W, S), pad_index=0, jump=SPACE, force=0.5, extra=None, joystick=None,
           jump_kind="AddPlayerControlledVelocity", arrows=True):
    """A box the keys push; with arrows, the arrow keys push it as WASD does."""
    right, left, fwd, back = keys
    comps = [
        {"type": "PhysicsBody", "Mass": 1, "FreezeRotation": True, "LinearDamping": 0.95, "Friction": 0.2},
        {"type": "BoxCollider", "Size": [0.8, 0.8, 0.8]},
        box([0.8, 0.8, 0.8], list(color)),
        push(kind, [force, 0, 0], right, left, joystick),
        push(kind, [0, 0, force], fwd, back, joystick),
        push(kind, [force, 0, 0], pad(pad_index, PAD_RIGHT), pad(pad_index, PAD_LEFT)),
        push(kind, [0, 0, force], pad(pad_index, PAD_UP), pad(pad_index, PAD_DOWN)),
    ]
    if arrows:
        comps += [push(kind, [force, 0, 0], RIGHT, LEFT), push(kind, [0, 0, force], UP, DOWN)]
    if jump:
        comps.append(push(jump_kind, [0, 0.7, 0], jump, 0))
    comps.append({"type": "PlayerHealthManager", "StartingHealth": health, "FlathLength": 0.25})
    if extra:
        comps += extra
    # A visor shows which way is forward.
    visor = obj("Visor", [0, 0.15, 0.41], [box([0.6, 0.2, 0.05], [0.9, 0.9, 1.0])])
    return obj(name, list(pos), comps, children=[visor], tag="Player")


def enemy_template(name, color, speed, health, damage=10, size=0.9, extra=None):
    comps = [
        {"type": "PhysicsBody", "Mass": 1, "FreezeRotation": True, "LinearDamping": 0.9, "Friction": 0.2},
        {"type": "BoxCollider", "Size": [size, size, size]},
        box([size, size, size], list(color)),
        {"type": "AccelerateTowards", "fSpeed": speed},
        {"type": "EnemyHealthManager", "Health": health},
    ]
    if extra:
        comps += extra
    bite = obj("Bite", comps=[{"type": "BoxCollider", "IsTrigger": True, "Size": [size + 0.3, size, size + 0.3]},
                              {"type": "HurtPlayer", "DamageToGive": damage}])
    eyes = obj("Eyes", [0, 0.2, size / 2 + 0.01], [box([size * 0.6, 0.12, 0.04], [1, 0.9, 0.2])])
    return obj(name, [0, -50, 0], comps, children=[bite, eyes], tag="Enemy", active=False)


def enemy(name, pos, color, speed, health, damage=10, size=0.9, extra=None):
    e = enemy_template(name, color, speed, health, damage, size, extra)
    e["position"] = list(pos)
    del e["active"]
    return e


def bullet_template(damage=1, speed=18, life=1.2, name="Bullet Template", size=0.3, color=(1, 0.85, 0.3)):
    return obj(name, [0, -50, 0], [
        {"type": "PhysicsBody", "IsKinematic": True, "UseGravity": False},
        {"type": "SphereCollider", "Radius": max(0.25, size * 0.8)},
        box([size, size, size * 1.6], list(color)),
        {"type": "BulletControler", "Speed": speed, "LifeTime": life, "DamageToGive": damage},
    ], tag="Bullet", active=False)


def hazard(name, pos, size, damage, color=(0.85, 0.15, 0.1)):
    # Spikes: a low red block with a trigger a little above it.
    return obj(name, pos, [box(size, list(color))], children=[
        obj("Sting", [0, size[1] / 2 + 0.3, 0], [{"type": "BoxCollider", "IsTrigger": True,
                                                  "Size": [size[0], 0.8, size[2]]},
                                                 {"type": "HurtPlayer", "DamageToGive": damage}])])


def goal(name, pos, comp, color=(0.2, 0.9, 0.4), size=(2, 2, 0.6)):
    return obj(name, pos, [{"type": "BoxCollider", "Size": list(size)}, box(list(size), list(color)), comp],
               children=[obj("Beacon", [0, size[1] / 2 + 1.5, 0], [box([0.3, 3, 0.3], [1, 1, 0.6])])])


def walls(half_x, z0, z1, height=1.2, color=(0.55, 0.55, 0.6), thick=0.6):
    zc, zl = (z0 + z1) / 2, z1 - z0
    return [
        solid("Wall West", [-half_x - thick / 2, height / 2, zc], [thick, height, zl + 2 * thick], color),
        solid("Wall East", [half_x + thick / 2, height / 2, zc], [thick, height, zl + 2 * thick], color),
        solid("Wall South", [0, height / 2, z0 - thick / 2], [2 * half_x, height, thick], color),
        solid("Wall North", [0, height / 2, z1 + thick / 2], [2 * half_x, height, thick], color),
    ]


def ground(size, color, pos=(0, -0.5, 0), name="Ground", **render):
    return solid(name, list(pos), [size[0], 1, size[1]], list(color), **render)


def hud(title, hint, player_path="Player", timer=True, menu_button=True, extra=None, ending=None):
    """The level's interface; ending: fields of its LevelEnding, which says how the level ended in
    the Ending text before the scene changes."""
    children = [obj("Title", comps=[{"type": "UIText", "Text": title, "Position": [20, 16], "FontSize": 28}])]
    children.append(obj("Ending", comps=[{"type": "UIText", "Text": "", "Position": [240, 150], "FontSize": 32,
                                          "Color": [1, 0.9, 0.35]},
                                         dict({"type": "LevelEnding", "Banner": "Canvas/Ending"}, **(ending or {}))]))
    if player_path:
        children.append(obj("Health", comps=[{"type": "UIText", "Text": "Health", "Position": [20, 52],
                                              "Color": [1, 0.45, 0.45]},
                                             {"type": "HealthDisplay", "Player": player_path}]))
    if timer:
        children.append(obj("Time", comps=[{"type": "UIText", "Text": "Time left", "Position": [20, 82],
                                            "Color": [1, 0.95, 0.5]}]))
    children.append(obj("Hint", comps=[{"type": "UIText", "Text": hint, "Position": [20, 500], "FontSize": 20}]))
    if menu_button:
        children.append(obj("Menu Button", comps=[{"type": "MenuScript"},
                                                  {"type": "UIButton", "Label": "Menu", "Position": [840, 16],
                                                   "Size": [100, 36], "Component": "MenuScript",
                                                   "Operation": "MainMenu"}]))
    if extra:
        children += extra
    return obj("Canvas", children=children)


def lowering_bridge(name, pos, switch_size, deck_size, raised, lowered, seconds):
    """A yellow switch plate whose trigger lowers a deck ("Lower Bridge") from raised to lowered
    (local positions under the switch; raised stands upright)."""
    deck = obj("Deck", raised, [{"type": "BoxCollider", "Size": deck_size},
                                box(deck_size, [0.55, 0.4, 0.25], Pattern="Stripes", PatternColor=[0.45, 0.32, 0.2])],
               rot=[-90, 0, 0])
    gate = obj("Gate", comps=[{"type": "Animator", "Clips": [
        {"Trigger": "Lower Bridge", "Target": f"{name}/Gate/Deck",
         "Keys": [{"Time": 0, "Position": raised, "Rotation": [-90, 0, 0]},
                  {"Time": seconds, "Position": lowered, "Rotation": [0, 0, 0]}]}]}], children=[deck])
    return obj(name, pos, [{"type": "BoxCollider", "IsTrigger": True, "Size": switch_size}, {"type": "Bridge"},
                           box([switch_size[0], 0.05, switch_size[2]], [0.9, 0.8, 0.2])], children=[gate])


def write(path, objects):
    lines = ["{", '  "objects": [']
    for i, o in enumerate(objects):
        lines.append("    " + json.dumps(o, separators=(", ", ": ")) + ("," if i + 1 < len(objects) else ""))
    lines += ["  ]", "}"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
