#!/usr/bin/env python3
"""Writes the menu and level scenes (indices 0 to 10 of the scene list) into a folder.

Usage: scripts/level-scenes/make_scenes.py assets/scenes
Each function below is one scene; the building blocks are in scene_parts.py. The written files
are ordinary scene files (docs/scene-format.md) and are committed; edit here, run, commit both.
"""
import sys
from scene_parts import *
from touch_layout import adapt

OUT = sys.argv[1]


def countdown2(seconds):
    return obj("Level Timer", comps=[{"type": "CountDownTimer_2", "StartingTime": seconds,
                                      "countDownText": "Canvas/Time"},
                                     {"type": "RestartLevelWithButton", "keyRestart": R}])


# 1 Level 1: an open yard; reach the green gate past two spike beds and a slow homing drone.
def level1():
    return [
        lighting(),
        camera("Player", [0, 8, -8], [0, 8.5, -13]),
        ground((24, 40), (0.35, 0.55, 0.3), pos=(0, -0.5, 5), Pattern="Checker",
               PatternColor=[0.32, 0.5, 0.27]),
        *walls(12, -15, 25),
        player(pos=(0, 0.5, -12)),
        hazard("Spikes West", [-4, 0.1, -2], [5, 0.2, 2], 20),
        hazard("Spikes East", [5, 0.1, 8], [5, 0.2, 2], 20),
        solid("Crate A", [-6, 0.75, 4], [1.5, 1.5, 1.5], [0.7, 0.5, 0.25]),
        solid("Crate B", [7, 0.75, -5], [1.5, 1.5, 1.5], [0.7, 0.5, 0.25]),
        solid("Pillar", [0, 1.5, 14], [2, 3, 2], [0.6, 0.6, 0.65]),
        enemy("Drone", [9, 0.5, 16], [0.8, 0.2, 0.7], 2.5, 2, damage=15),
        goal("Gate", [0, 1, 22], {"type": "triger", "strTag": "Player", "Sceneo": 3}),
        countdown2(60),
        hud("Level 1", "WASD or arrows move  -  reach the green gate  -  R restarts"),
    ]


# 3 Level 2: a canyon with falling rocks and rolling boulders; reach the far gate.
def level2():
    rock = obj("Rock Template", [0, -50, 0], [
        {"type": "PhysicsBody", "Mass": 3},
        {"type": "BoxCollider", "Size": [1, 1, 1]},
        box([1, 1, 1], [0.45, 0.4, 0.35]),
        {"type": "DestroyAfter", "fTimer": 3},
    ], children=[obj("Edge", comps=[{"type": "BoxCollider", "IsTrigger": True, "Size": [1.2, 1.2, 1.2]},
                                    {"type": "HurtPlayer", "DamageToGive": 10}])], active=False)
    boulder = obj("Boulder Template", [0, -50, 0], [
        {"type": "PhysicsBody", "Mass": 5, "LinearDamping": 0.6, "FreezeRotation": True, "Friction": 0.1},
        {"type": "BoxCollider", "Size": [1.6, 1.6, 1.6]},
        box([1.6, 1.6, 1.6], [0.5, 0.35, 0.25]),
        {"type": "AddConstantVelocity", "v3Force": [0, 0, -0.08]},
        {"type": "DestroyAfter", "fTimer": 9},
    ], children=[obj("Crush", comps=[{"type": "BoxCollider", "IsTrigger": True, "Size": [1.8, 1.8, 1.8]},
                                     {"type": "HurtPlayer", "DamageToGive": 15}])], active=False)
    return [
        lighting(sun=(0.3, -0.8, 0.5), sun_color=(1, 0.8, 0.6), sky=(0.55, 0.45, 0.4), zenith=(0.5, 0.55, 0.75),
                 horizon=(0.95, 0.75, 0.55)),
        camera("Player", [0, 9, -7], [0, 9.5, -19]),
        # The canyon floor breaks off at a chasm the player hops over.
        ground((12, 28), (0.6, 0.45, 0.3), pos=(0, -0.5, -6), Pattern="Stripes", PatternColor=[0.55, 0.4, 0.27]),
        ground((12, 28), (0.6, 0.45, 0.3), pos=(0, -0.5, 26), name="Far Floor", Pattern="Stripes",
               PatternColor=[0.55, 0.4, 0.27]),
        obj("Chasm Floor", [0, -6, 10], [{"type": "BoxCollider", "Size": [40, 1, 100]},
                                         {"type": "RestartLevelOnCollision", "strTag": "Player"}]),
        solid("Cliff West", [-7, 3, 10], [2, 6, 60], [0.55, 0.4, 0.3]),
        solid("Cliff East", [7, 3, 10], [2, 6, 60], [0.55, 0.4, 0.3]),
        solid("Back Wall", [0, 1, -20.5], [12, 2, 1], [0.55, 0.4, 0.3]),
        player(pos=(0, 0.5, -12)),
        rock, boulder,
        obj("Rockfall", [0, 10, 2], [{"type": "Spawn", "goCreate": "Rock Template", "fTimeIntervals": 0.3,
                                      "v3SpawnPosJitter": [9, 0, 30]}]),
        obj("Boulder Chute", [0, 0.9, 36], [{"type": "Spawn", "goCreate": "Boulder Template", "fTimeIntervals": 3,
                                             "v3SpawnPosJitter": [8, 0, 0]}]),
        solid("Ledge A", [-3, 0.4, -6], [3, 0.8, 1], [0.5, 0.38, 0.28]),
        solid("Ledge B", [3.5, 0.4, 14], [3, 0.8, 1], [0.5, 0.38, 0.28]),
        goal("Gate", [0, 1, 30], {"type": "LoadLevelOnCollision", "strTag": "Player", "strSceneName": "Level 3"}),
        countdown2(60),
        hud("Level 2", "Rocks fall and boulders roll: run for the gate  -  tap SPACE to hop the chasm"),
    ]


# 4 Zombies: survive the waves until the countdown ends; SPACE fires at the nearest zombie.
def zombies():
    zombie = enemy_template("Zombie Template", (0.35, 0.6, 0.3), 7, 2, damage=20,
                            extra=[{"type": "DestroyOnClick"}, {"type": "kill__enemy", "strTag": "Fire"},
                                   {"type": "kill__enemy", "strTag": "Player"}])
    runner = enemy_template("Runner Template", (0.85, 0.3, 0.25), 11, 1, damage=8, size=0.7,
                            extra=[{"type": "DestroyOnClick"}, {"type": "kill__enemy", "strTag": "Fire"},
                                   {"type": "kill__enemy", "strTag": "Player"}])
    return [
        lighting(sun=(-0.2, -1, 0.4), sun_color=(0.75, 0.8, 1.0), sky=(0.3, 0.32, 0.45), ground=(0.12, 0.1, 0.12),
                 zenith=(0.08, 0.1, 0.25), horizon=(0.35, 0.3, 0.4), below=(0.15, 0.12, 0.12), fog=(25, 90)),
        camera("Player", [0, 13, -9], [0, 13.5, -9]),
        ground((30, 30), (0.3, 0.32, 0.28), Pattern="Checker", PatternColor=[0.27, 0.29, 0.25]),
        *walls(15, -15, 15, height=1.5, color=(0.45, 0.35, 0.3)),
        player(pos=(0, 0.5, -4), color=(0.25, 0.5, 1.0),
               extra=[{"type": "ProjectileLauncher", "goProjectile": "Bullet Template", "keyFire": SPACE,
                       "fCooldown": 0.3},
                      {"type": "ProjectileLauncher", "goProjectile": "Bullet Template", "keyFire": pad(0, PAD_X),
                       "fCooldown": 0.3}], jump=None),
        bullet_template(),
        zombie, runner,
        obj("Grave Spawner", [0, 0, 11], [{"type": "Spawner", "Enemies": ["Zombie Template", "Runner Template"],
                                          "SpawnValues": [9, 0, 2], "SpawnLeastWait": 0.6, "SpawnMostWait": 1.6,
                                          "StartWait": 2}],
            children=[obj("Grave", [0, 0.4, 0], [box([6, 0.8, 1.2], [0.4, 0.4, 0.42])])]),
        solid("Fire Pit West", [-11, 0.15, 4], [3, 0.3, 2], [1.0, 0.45, 0.1], tag="Fire"),
        solid("Fire Pit East", [11, 0.15, 4], [3, 0.3, 2], [1.0, 0.45, 0.1], tag="Fire"),
        # Cover to the sides, none straight ahead: standing still behind it is no way to last.
        solid("Barricade West", [-4, 0.5, 3], [2, 1, 0.6], [0.5, 0.4, 0.3]),
        solid("Barricade East", [4, 0.5, 3], [2, 1, 0.6], [0.5, 0.4, 0.3]),
        obj("Survival Timer", comps=[{"type": "CountDownTimer", "StartingTime": 40, "Sceneo": 0,
                                      "countDownText": "Canvas/Time"}]),
        hud("Zombies", "Survive until the timer ends  -  SPACE fires  -  click a zombie to smash it",
            ending={"Survival": True, "EnemiesName": "zombies"}),
    ]


# 5 Level 3: a courtyard watched by turrets; the gate leads on, a hidden pad behind the hedge to the vault.
def level3():
    turret = lambda name, pos: obj(name, pos, [box([0.8, 0.8, 1.4], [0.3, 0.3, 0.35]),
                                               {"type": "NewBehaviourScript", "ThePlayer": "Player"}],
                                   children=[obj("Barrel", [0, 0.1, 0.9], [box([0.25, 0.25, 0.8], [0.9, 0.2, 0.2])])])
    return [
        lighting(sun=(0.5, -0.7, -0.3), sun_color=(1, 1, 0.95), zenith=(0.2, 0.5, 0.9), horizon=(0.7, 0.85, 0.95)),
        camera("Player", [0, 10, -8], [0, 10.5, -18]),
        ground((30, 29), (0.6, 0.6, 0.55), pos=(0, -0.5, -0.5), Pattern="Checker", PatternColor=[0.55, 0.55, 0.5]),
        ground((30, 4), (0.6, 0.6, 0.55), pos=(0, -0.5, 19), name="Gate Ground", Pattern="Checker",
               PatternColor=[0.55, 0.55, 0.5]),
        obj("Moat Floor", [0, -6, 15.5], [{"type": "BoxCollider", "Size": [40, 1, 20]},
                                          {"type": "RestartLevelOnCollision", "strTag": "Player"}]),
        obj("Moat Water", [0, -2, 15.5], [box([30, 0.2, 3], [0.2, 0.35, 0.7])]),
        # Raised, the bridge stands at the near edge of the moat: a player who found the switch waits at it.
        lowering_bridge("Moat Bridge", [0, 0.5, 12.2], [8, 1, 1.2], [6, 0.3, 3.8], [0, 1.0, 2.0], [0, -0.65, 3.3], 1.5),
        *walls(15, -15, 21, color=(0.7, 0.68, 0.6)),
        player(pos=(0, 0.5, -10)),
        obj("Halo", [0, 0.02, -10], [box([1.4, 0.02, 1.4], [0.9, 0.9, 0.4]), {"type": "CopyPosition",
                                                                             "transTarget": "Player"}]),
        turret("Turret West", [-10, 1.2, 6]), turret("Turret East", [10, 1.2, 6]),
        solid("Turret Base West", [-10, 0.4, 6], [1.2, 0.8, 1.2], [0.4, 0.4, 0.45]),
        solid("Turret Base East", [10, 0.4, 6], [1.2, 0.8, 1.2], [0.4, 0.4, 0.45]),
        solid("Hedge", [-9, 1, -4], [10, 2, 1], [0.2, 0.5, 0.2]),
        hazard("Spikes", [3, 0.1, 2], [8, 0.2, 1.5], 25),
        enemy("Guard A", [-6, 0.5, 10], [0.7, 0.25, 0.2], 4, 2),
        enemy("Guard B", [6, 0.5, 11], [0.7, 0.25, 0.2], 4, 2),
        solid("Sweeper", [0, 0.5, 9], [6, 1, 0.6], [0.9, 0.6, 0.1]),
        goal("Gate", [0, 1, 19], {"type": "triger", "strTag": "Player", "Sceneo": 7}),
        goal("Secret Pad", [-12, 0.5, -8], {"type": "triger", "strTag": "Player", "Sceneo": 6.5},
             color=(0.6, 0.3, 0.9), size=(1.6, 1, 1.6)),
        countdown2(75),
        hud("Level 3", "Step on the switch to lower the bridge to the gate  -  something hides behind the hedge"),
    ]


# 6 Level 3 Extra: the vault; find the way round to its door before the lights go out (then on to Level 4).
def level3extra():
    gems = []
    spots = [(-6, -3), (-3, 4), (0, 8), (3, 2), (6, -4), (-6, 9), (6, 9)]
    for i, (x, z) in enumerate(spots):
        gems.append(obj(f"Gem {i + 1}", [x, 0.6, z], [{"type": "BoxCollider", "Size": [0.6, 1.2, 0.6]},
                                                      box([0.5, 0.5, 0.5], [0.3, 0.9, 1.0]),
                                                      {"type": "DestroyOnCollision", "strTag": "Player",
                                                       "bDestroySelf": True}]))
    return [
        lighting(sun=(0.1, -1, 0.2), sun_color=(1, 0.85, 0.5), sky=(0.5, 0.4, 0.25), ground=(0.25, 0.18, 0.1),
                 zenith=(0.15, 0.1, 0.05), horizon=(0.4, 0.3, 0.15), below=(0.2, 0.15, 0.1), fog=(20, 70)),
        camera("Player", [0, 9, -7], [0, 9.5, -14]),
        ground((18, 26), (0.55, 0.45, 0.2), pos=(0, -0.5, 3), Pattern="Checker", PatternColor=[0.65, 0.55, 0.25]),
        *walls(9, -10, 16, height=2.5, color=(0.5, 0.4, 0.2)),
        player(pos=(0, 0.5, -7)),
        *gems,
        goal("Vault Door", [0, 1, 14.5], {"type": "LoadLevelOnCollision", "strTag": "Player",
                                           "strSceneName": "Level 4"}, color=(0.9, 0.75, 0.2)),
        # A wall hides the door from the entrance; the way round is at its east end.
        solid("Vault Wall", [-2, 1.25, 10], [14, 2.5, 0.6], [0.45, 0.36, 0.18]),
        # When the lights go out the vault starts again.
        obj("Vault Timer", comps=[{"type": "CountDownTimer", "StartingTime": 20, "Sceneo": 6,
                                   "countDownText": "Canvas/Time"}]),
        hud("Level 3 Extra: the vault", "Find the way round to the vault door before the lights go out",
            ending={"TimeUpText": "The lights went out"}),
    ]


# 7 Level 4: the fortress; break the cracked wall, cross the lava on the stones, reach the gate.
def level4():
    rubble = obj("Rubble Template", [0, -50, 0], [
        {"type": "PhysicsBody", "Mass": 0.5},
        {"type": "BoxCollider", "Size": [0.5, 0.5, 0.5]},
        box([0.5, 0.5, 0.5], [0.6, 0.55, 0.5]),
        {"type": "DestroyAfter", "fTimer": 2.5},
    ], tag="Rubble", active=False)
    # Stepping stones with gaps between them that only a hop clears.
    stones = [solid(f"Stone {i + 1}", [x, -0.2, z], [2.4, 0.4, 1.6], [0.35, 0.3, 0.3]) for i, (x, z) in
              enumerate([(0, 4.5), (1, 8), (0, 11.5), (-1, 15)])]
    return [
        lighting(sun=(-0.6, -0.7, 0.3), sun_color=(1, 0.7, 0.5), sky=(0.5, 0.35, 0.3), zenith=(0.35, 0.2, 0.25),
                 horizon=(0.85, 0.5, 0.35), fog=(30, 120)),
        camera("Player", [0, 9, -8], [0, 9.5, -17]),
        ground((20, 12), (0.4, 0.38, 0.36), pos=(0, -0.5, -3), name="Courtyard"),
        ground((20, 8), (0.4, 0.38, 0.36), pos=(0, -0.5, 21), name="Far Side"),
        obj("Lava", [0, -1.5, 10], [{"type": "BoxCollider", "Size": [20, 1, 14]},
                                    box([20, 1, 14], [1, 0.35, 0.05]),
                                    {"type": "RestartLevelOnCollision", "strTag": "Player"},
                                    {"type": "DestroyOnCollision", "strTag": "Rubble", "bDestroyOther": True}]),
        *[w for w in walls(10, -9, 25, height=2, color=(0.45, 0.4, 0.4)) if w["name"] != "Wall North"],
        player(pos=(0, 0.5, -7)),
        rubble,
        solid("Wall Left", [-5.5, 1, 2], [9, 2, 0.8], [0.45, 0.4, 0.4]),
        solid("Wall Right", [5.5, 1, 2], [9, 2, 0.8], [0.45, 0.4, 0.4]),
        obj("Cracked Wall", [0, 1, 2], [{"type": "BoxCollider", "Size": [2, 2, 0.8]},
                                        box([2, 2, 0.8], [0.65, 0.5, 0.45], Pattern="Stripes",
                                            PatternColor=[0.4, 0.3, 0.28]),
                                        {"type": "SpawnOnCollision", "strTag": "Player", "bSpawnSelf": True,
                                         "goSpawn": "Rubble Template"},
                                        {"type": "DestroyOnCollision", "strTag": "Player", "bDestroySelf": True}]),
        *stones,
        obj("Mine Lane", [0, 0, 21], children=[
            enemy("Mine", [-8, 0.5, 0], [0.2, 0.2, 0.2], 0, 1, damage=20,
                  extra=[{"type": "AddConstantVelocity", "v3Force": [0.06, 0, 0]}])]),
        goal("Gate", [0, 1, 24], {"type": "triger", "strTag": "Player", "Sceneo": 9}),
        countdown2(60),
        hud("Level 4", "Charge the cracked wall, hop from stone to stone (tap SPACE), mind the lava"),
    ]


# 8 Two Player: a race; blue (WASD, pad 1) against orange (arrows, pad 2). Each has keys of its own.
def two_player():
    rollers = [enemy(f"Roller {i + 1}", [x, 0.5, z], [0.8, 0.2, 0.2], 0, 99, damage=10, size=1.2,
                     extra=[{"type": "AddConstantVelocity", "v3Force": [v, 0, 0]}])
               for i, (x, z, v) in enumerate([(-7, 2, 0.05), (7, 8, -0.05)])]
    for r in rollers:
        r["components"] = [c for c in r["components"] if c["type"] != "AccelerateTowards"]
        r["components"][0]["LinearDamping"] = 0.3
    return [
        lighting(sun=(-0.3, -1, 0.1), zenith=(0.3, 0.55, 0.9)),
        fixed_camera([0, 18, -19], [50, 0, 0]),
        ground((18, 30), (0.3, 0.5, 0.35), pos=(0, -0.5, 3), Pattern="Stripes", PatternColor=[0.27, 0.46, 0.32],
               PatternScale=[0.25, 0.25]),
        ground((70, 70), (0.42, 0.4, 0.38), pos=(0, -0.52, 3), name="Plaza"),
        solid("Stand West", [-13, 1.5, 3], [5, 3, 30], [0.6, 0.3, 0.3], Pattern="Stripes",
              PatternColor=[0.5, 0.25, 0.25], PatternScale=[1, 1]),
        solid("Stand East", [13, 1.5, 3], [5, 3, 30], [0.3, 0.35, 0.6], Pattern="Stripes",
              PatternColor=[0.25, 0.3, 0.5], PatternScale=[1, 1]),
        solid("Lane Divider", [0, 0.3, -1], [0.3, 0.6, 14], [0.9, 0.9, 0.9]),
        *walls(9, -12, 18, height=1, color=(0.6, 0.6, 0.65)),
        player("Blue", pos=(-3, 0.5, -10), color=(0.2, 0.4, 1.0), keys=(D, A, W, S), pad_index=0, jump=None,
               joystick="Canvas/Left Stick", arrows=False),
        player("Orange", pos=(3, 0.5, -10), color=(1.0, 0.55, 0.1), kind="MoveOneButton",
               keys=(RIGHT, LEFT, UP, DOWN), pad_index=1, jump=None, joystick="Canvas/Right Stick",
               arrows=False),
        *rollers,
        goal("Finish", [0, 0.5, 16], {"type": "LoadLevelOnCollision", "strTag": "Player",
                                      "strSceneName": "Main Menu"}, color=(1, 1, 1), size=(16, 1, 0.6)),
        hud("Two Player", "Blue: WASD  -  Orange: arrows  -  first to the white line wins", player_path="Blue",
            timer=False, ending={"Race": True}, extra=[
                obj("Health 2", comps=[{"type": "UIText", "Text": "Health", "Position": [20, 82],
                                        "Color": [1, 0.7, 0.3]},
                                       {"type": "HealthDisplay", "Player": "Orange", "Label": "Orange"}]),
                obj("Left Stick", comps=[{"type": "UIJoystick", "Position": [90, 440], "Radius": 50}]),
                obj("Right Stick", comps=[{"type": "UIJoystick", "Position": [870, 440], "Radius": 50}])]),
    ]


# The ten weapons of Level 5, each fired with F (or the gamepad's X) while in hand: (name, colour,
# projectile template, seconds between shots, launchers side by side).
WEAPONS = [("Water Pistol", (0.3, 0.6, 1.0), "Water Template", 0.4, 1),
           ("Pea Shooter", (0.3, 0.8, 0.3), "Bullet Template", 0.6, 1),
           ("Pistol", (0.8, 0.8, 0.85), "Bullet Template", 0.35, 1),
           ("Rifle", (0.5, 0.35, 0.2), "Rifle Round Template", 0.3, 1),
           ("Machine Gun", (0.3, 0.3, 0.3), "Bullet Template", 0.08, 1),
           ("Double Barrel", (0.6, 0.3, 0.2), "Bullet Template", 0.5, 2),
           ("Blaster", (0.7, 0.3, 0.8), "Blaster Bolt Template", 0.15, 1),
           ("Sniper", (0.2, 0.5, 0.3), "Sniper Round Template", 1.2, 1),
           ("Cannon", (0.15, 0.15, 0.15), "Cannon Ball Template", 1.0, 1),
           ("Rocket Launcher", (0.9, 0.3, 0.2), "Rocket Template", 1.5, 1)]


def weapon_templates():
    """What the weapons fire: a water pistol wets (no damage), a rifle or a sniper hits harder and
    flies faster, a cannon ball or a rocket is heavy and slow and breaks a barricade in two hits."""
    return [bullet_template(0, 10, 0.8, "Water Template", 0.2, (0.4, 0.7, 1.0)),
            bullet_template(1, 18, 1.2),
            bullet_template(2, 30, 1.0, "Rifle Round Template", 0.2, (0.9, 0.8, 0.5)),
            bullet_template(2, 24, 1.0, "Blaster Bolt Template", 0.25, (0.9, 0.4, 1.0)),
            bullet_template(5, 45, 1.0, "Sniper Round Template", 0.15, (1, 1, 1)),
            bullet_template(6, 10, 2.0, "Cannon Ball Template", 0.5, (0.1, 0.1, 0.1)),
            bullet_template(8, 8, 2.5, "Rocket Template", 0.4, (1, 0.4, 0.1))]


def weapons_rack():
    swords = []
    for i, (name, c, shot, cooldown, barrels) in enumerate(WEAPONS):
        length = 0.5 + 0.06 * i
        launchers = []
        for b in range(barrels):
            for key in (F, pad(0, PAD_X)):
                launchers.append({"type": "ProjectileLauncher", "goProjectile": shot, "keyFire": key,
                                  "fCooldown": cooldown, "fMuzzleDistance": 0.8 + 0.5 * b})
        swords.append(obj(f"Weapon {i}", [0.65, 0.45, length / 2], [box([0.14, 0.14, length], list(c))] + launchers,
                          children=[obj(name, [0, -0.12, -length / 2 + 0.06],
                                        [box([0.1, 0.25, 0.1], [0.3, 0.25, 0.2])])],
                          active=(i == 0)))
    return obj("Weapon Rack", [0, 0.5, 0], [{"type": "CopyPosition", "transTarget": "Player"},
                                           {"type": "Demo_switch", "sword_numd": 0,
                                            "Sword": [f"Weapon Rack/Weapon {i}" for i in range(10)]}],
               children=swords)


# 9 Level 5: the river works; conveyor belts scroll, drones drop in; reach the bridge house.
def level5(night=False):
    drone = enemy_template("Drone Template", (0.6, 0.2, 0.6), 5 if not night else 7, 1, damage=10, size=0.8,
                           extra=[{"type": "DestroyAfter", "fTimer": 14}])
    belt = dict(Pattern="Stripes", PatternColor=[0.15, 0.15, 0.15], SharedMaterial="Belt")
    water = dict(Pattern="Stripes", PatternColor=[0.2, 0.45, 0.85], SharedMaterial="Water", PatternScale=[0.25, 0.25])
    objs = [
        lighting() if not night else
        lighting(sun=(0.3, -0.9, -0.4), sun_color=(0.5, 0.55, 0.8), sky=(0.2, 0.22, 0.35), ground=(0.08, 0.08, 0.1),
                 zenith=(0.02, 0.03, 0.1), horizon=(0.15, 0.15, 0.3), below=(0.05, 0.05, 0.08), fog=(20, 80)),
        camera("Player", [0, 9, -8], [0, 9.5, -20]),
        ground((24, 14), (0.45, 0.45, 0.42), pos=(0, -0.5, -6), name="South Bank"),
        ground((24, 14), (0.45, 0.45, 0.42), pos=(0, -0.5, 16), name="North Bank"),
        obj("River", [0, -1.2, 5], [{"type": "BoxCollider", "Size": [24, 1, 8]}, box([24, 1, 8], [0.15, 0.35, 0.75],
                                                                                   **water),
                                    {"type": "RestartLevelOnCollision", "strTag": "Player"},
                                    {"type": "ScrollingUVs_Layers", "uvAnimationRate": [0, 0.4]}]),
        obj("Belt A", [-4, -0.15, 5], [{"type": "BoxCollider", "Size": [3, 0.3, 8.2]}, box([3, 0.3, 8.2],
                                                                                         [0.6, 0.6, 0.2], **belt),
                                      {"type": "ScrollingUVs_Layers", "uvAnimationRate": [0, 1]}]),
        obj("Belt B", [4, -0.15, 5], [{"type": "BoxCollider", "Size": [3, 0.3, 8.2]}, box([3, 0.3, 8.2],
                                                                                        [0.6, 0.6, 0.2], **belt)]),
        *[w for w in walls(12, -13, 23, color=(0.5, 0.5, 0.55))],
        # The hop is the second player's kind of push here, so homing drones still find this player.
        player(pos=(-4, 0.5, -10), jump_kind="MoveOneButton", extra=[] if not night else [
            {"type": "ProjectileLauncher", "goProjectile": "Bullet Template", "keyFire": F, "fCooldown": 0.3},
            {"type": "ProjectileLauncher", "goProjectile": "Bullet Template", "keyFire": pad(0, PAD_X),
             "fCooldown": 0.3}]),
        weapons_rack(),
        *weapon_templates(),
        drone,
        solid("Crane", [8, 2, 14], [1, 4, 1], [0.9, 0.7, 0.1]),
    ]
    if not night:
        objs.append(obj("Drone Hatch", [0, 3, 14], [{"type": "Spawn", "goCreate": "Drone Template",
                                                    "fTimeIntervals": 4, "v3SpawnPosJitter": [16, 0, 4]}]))
    if night:
        # Waves of two kinds: drones, and hunters that burst on the player (or a click).
        hunter = enemy_template("Hunter Template", (0.9, 0.3, 0.1), 9, 1, damage=15, size=0.6,
                                extra=[{"type": "DestroyOnClick"}, {"type": "kill__enemy", "strTag": "Player"}])
        objs += [
            hunter,
            obj("Hatch", [0, 2, 15], [{"type": "Spawner", "Enemies": ["Drone Template", "Hunter Template"],
                                       "SpawnValues": [9, 0, 3], "SpawnLeastWait": 1.5, "SpawnMostWait": 3,
                                       "StartWait": 3}]),
            solid("Maze A", [-3, 0.6, -4], [8, 1.2, 0.6], [0.35, 0.35, 0.45]),
            solid("Maze B", [5, 0.6, -8], [8, 1.2, 0.6], [0.35, 0.35, 0.45]),
            hazard("Spikes", [4, 0.1, 12], [6, 0.2, 1.5], 20),
            goal("Exit", [-4, 1, 21], {"type": "triger", "strTag": "Player", "Sceneo": 0}),
            countdown2(90),
            hud("Map 2 Level 5", "Night shift: cross a belt, F fires at the drones, reach the exit  -  E / Q weapons"),
        ]
    else:
        # A barricade bars the bridge house: only a weapon that does damage breaks it.
        barricade = enemy("Barricade", [-4, 1, 18.4], (0.55, 0.4, 0.25), 0, 12, damage=0, size=2)
        barricade["components"] = [c for c in barricade["components"] if c["type"] != "AccelerateTowards"]
        barricade["components"][0].update({"Mass": 200, "LinearDamping": 1})
        barricade["children"] = [c for c in barricade["children"] if c["name"] != "Bite"]
        objs += [
            barricade,
            solid("House Wall West", [-5.6, 1, 20.5], [1.2, 2, 5], [0.5, 0.5, 0.55]),
            solid("House Wall East", [-2.4, 1, 20.5], [1.2, 2, 5], [0.5, 0.5, 0.55]),
            goal("Bridge House", [-4, 1, 21], {"type": "LoadLevelOnCollision", "strTag": "Player",
                                               "strSceneName": "Map 2 Level 5"}),
            countdown2(90),
            hud("Level 5", "Cross on a belt, break the barricade  -  E / Q change weapon (water pistol to "
                           "rocket launcher), F fires"),
        ]
    return objs


# 2 Tutorial: move, hop the low wall, step on the switch, cross the bridge, reach the gate to Level 1.
# The raised bridge stands upright at the near edge of the pit, so a player who keeps walking waits at
# it until it has come down.
def tutorial():
    sign = lambda name, text, y: obj(name, comps=[{"type": "UIText", "Text": text, "Position": [20, y],
                                                   "FontSize": 20}])
    return [
        lighting(sun=(-0.4, -1, 0.5), zenith=(0.3, 0.55, 0.95)),
        camera("Player", [0, 7, -8], [0, 7.5, -18]),
        ground((16, 14), (0.35, 0.55, 0.3), pos=(0, -0.5, -7), Pattern="Checker", PatternColor=[0.32, 0.5, 0.28]),
        ground((16, 10), (0.35, 0.55, 0.3), pos=(0, -0.5, 12), name="Far Ground", Pattern="Checker",
               PatternColor=[0.32, 0.5, 0.28]),
        obj("Pit Floor", [0, -6, 3.5], [{"type": "BoxCollider", "Size": [40, 1, 40]},
                                        {"type": "RestartLevelOnCollision", "strTag": "Player"}]),
        obj("Crate", [5, 4, -12], [{"type": "BoxCollider"}, {"type": "PhysicsBody", "Mass": 2},
                                   box([1, 1, 1], [0.7, 0.5, 0.25])]),
        solid("Low Wall", [0, 0.2, -7], [16, 0.4, 0.5], [0.6, 0.6, 0.65]),
        solid("Side West", [-8.3, 1, 0], [0.6, 2, 40], [0.55, 0.55, 0.6]),
        solid("Side East", [8.3, 1, 0], [0.6, 2, 40], [0.55, 0.55, 0.6]),
        # An unseen ceiling: a player holding SPACE floats under it instead of flying off.
        obj("Sky Limit", [0, 5.5, 0], [{"type": "BoxCollider", "Size": [16, 1, 40]}]),
        lowering_bridge("Bridge Switch", [0, 0.5, -3.5], [16, 1, 2], [16, 0.3, 7.4], [0, 1.0, 3.7],
                        [0, -0.65, 7.1], 2),
        goal("Goal", [0, 1, 14], {"type": "LoadLevelOnCollision", "strTag": "Player", "strSceneName": "Level 1"}),
        player(pos=(0, 0.5, -12)),
        hud("Tutorial", "", timer=False, extra=[
            # Above the player, who stands at the centre of the picture.
            sign("Step 1", "1. Move with WASD or the arrow keys (or the gamepad's d-pad)", 84),
            sign("Step 2", "2. Tap SPACE to hop over the low wall", 104),
            sign("Step 3", "3. Step on the yellow switch: the bridge comes down", 124),
            sign("Step 4", "4. Cross it and touch the green gate", 144)]),
    ]


def settings_button():
    """The main menu's way to the Settings screen, shown by the SettingsMenu on the Menu object."""
    return obj("Settings Button", comps=[{"type": "UIButton", "Label": "Settings", "Position": [460, 120],
                                          "Size": [180, 44], "Target": "Menu", "Component": "SettingsMenu",
                                          "Operation": "Open"}])


def main_menu():
    ops = [("Level 1", "Level_1"), ("Tutorial", "Tutorial"), ("Level 2", "level_2"), ("Zombies", "Zombies"),
           ("Level 3", "level_3"), ("Level 4", "level_4"), ("Two Player", "TwoPlayer"), ("Level 5", "level5"),
           ("Map 2 Level 5", "mape2levelfive"), ("Endless City", "EndlessCity"), ("Quit", "QuitGame")]
    buttons = []
    for i, (label, op) in enumerate(ops):
        col, row = divmod(i, 6)
        buttons.append(obj(f"{label} Button", comps=[{"type": "UIButton", "Label": label,
                                                      "Position": [60 + col * 200, 120 + row * 58],
                                                      "Size": [180, 44], "Target": "Menu",
                                                      "Component": "MenuScript", "Operation": op}]))
    towers = []
    import random
    rnd = random.Random(4)
    for i in range(18):
        x, z = -14 + (i % 6) * 5.5, 8 + (i // 6) * 6
        h = rnd.uniform(2, 9)
        shade = rnd.uniform(0.45, 0.75)
        towers.append(solid(f"Tower {i + 1}", [x + 6, h / 2, z], [3.5, h, 3.5], [shade, shade * 0.95, shade * 1.05],
                            Pattern="Stripes", PatternColor=[shade * 0.7, shade * 0.7, shade * 0.8],
                            PatternScale=[0.5, 1]))
    return [
        lighting(sun=(-0.7, -0.6, 0.4), sun_color=(1, 0.8, 0.6), zenith=(0.2, 0.3, 0.6), horizon=(0.95, 0.7, 0.5)),
        fixed_camera([6, 5, -8], [12, 0, 0]),
        ground((60, 60), (0.3, 0.3, 0.32), pos=(0, -0.5, 15)),
        *towers,
        obj("Menu", comps=[{"type": "MenuScript"}, {"type": "ButtonNavigator"}, {"type": "SettingsMenu"}]),
        obj("Canvas", children=[
            obj("Title", comps=[{"type": "UIText", "Text": "ENDLESS CITY", "Position": [60, 40], "FontSize": 44}]),
            obj("Help", comps=[{"type": "UIText", "Text": "Arrows, WASD, tab or the stick choose  -  return, space or A start",
                                "Position": [60, 490], "FontSize": 18}]),
            *buttons[:-1], settings_button(), buttons[-1]]),
    ]


SCENES = {
    "main-menu.json": main_menu, "level-1.json": level1, "tutorial.json": tutorial, "level-2.json": level2,
    "zombies.json": zombies, "level-3.json": level3, "level-3-extra.json": level3extra, "level-4.json": level4,
    "two-player.json": two_player, "level-5.json": lambda: level5(False), "map-2-level-5.json": lambda: level5(True),
}
for file, make in SCENES.items():
    write(f"{OUT}/{file}", adapt(make()))
