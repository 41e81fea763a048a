/* SPDX-License-Identifier: MIT
 * SPDX-FileCopyrightText: 2026 The Halcyra developers */
/* halcyra_tool.h: everything a tool library needs to plug into halcyra-editor.
 *
 * A tool is a shared library ("*.so") in the editor's tool folder. It exports one entry point, Main,
 * through which the editor drives it with numbered messages, and it imports the vector kernels below
 * from the editor executable (leave them undefined when linking the tool: they resolve when the editor
 * loads it). This header compiles as C and as C++.
 *
 * Building one, with this header from the editor's sdk/ folder:
 *     cc -std=c11 -shared -fPIC -I path/to/sdk mytool.c -o mytool.so
 * then put mytool.so into your own tools folder, $XDG_DATA_HOME/halcyra-editor/tools/ (default
 * ~/.local/share/halcyra-editor/tools/; on Windows %APPDATA%\halcyra-editor\tools\), which the
 * editor loads beside its configured one ("ToolFile", "tools/" as shipped) and watches, and its
 * texture, if it names one, into textures/ beside it. The SDK's cmake --install and make install do.
 *
 * The whole protocol, every message, key, record, kernel and rule: tools.md in the editor's sdk/
 * folder (docs/tools.md in the editor's sources).
 *
 * Picking instances with the mouse, so that tools cooperate: in message 2 offer the instance nearest
 * the mouse by setting pickItem (a number of your own, never 0) and pickDistance when pickDistance is
 * below 0 or your distance is smaller; in message 8, while mouseButtons is 0, set hoverItem to
 * pickItem. While the button is down the editor passes hoverItem back as heldItem: the owner of that
 * item moves it. Derive item numbers from your tool's name so that tools rarely share them.
 *
 * Paint each instance once a frame with TOOLPAINT, in the order of its handles (1, 2, 3 ...), and give
 * the hovered one handles: the editor then selects the instance a click in the view lands on, and
 * marks the one its panel shows. Name the position parameters "x" and "y" (game units) and the editor
 * places new instances in the middle of the game, beside the others.
 */
#ifndef HALCYRA_TOOL_H
#define HALCYRA_TOOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows a tool DLL exports Main (and ParamRange, WantsKey) by name: MinGW exports a DLL's functions when
 * it marks none, MSVC takes a .def file ("EXPORTS Main"). On 32-bit Windows, the system's own
 * interface, Main, the painter and the 34 kernels are standard-call functions: the editor exports
 * the kernels under their decorated names ("VECSUM@24"), and a tool exports Main undecorated
 * (MinGW: link with -Wl,--kill-at; MSVC: the .def names it). */
#if defined(_WIN32)
#define HALCYRA_EXPORT
#elif defined(__GNUC__)
#define HALCYRA_EXPORT __attribute__((visibility("default")))
#else
#define HALCYRA_EXPORT
#endif
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define HALCYRA_CALL __stdcall
#else
#define HALCYRA_CALL
#endif

/* ---- Vector kernels exported by the editor -------------------------------------------------
 * Every array is a pointer followed by its element count. A kernel checks the counts and then either
 * writes the whole output (elements 0 .. n-1 of out) or nothing. Truth in float arrays is -1.0 / 0.0;
 * VECANYTRUE and VECALLTRUE answer -1 or 0. Matrices are column-major: a pointer, then the number of
 * columns, then the number of rows.
 */
HALCYRA_EXPORT void HALCYRA_CALL VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECABS(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECSING(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECFLOOR(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECCEIL(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECFRACT(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECSQRT(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void HALCYRA_CALL VECNORMALIZE(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT float HALCYRA_CALL VECLENGTH(const float *v, int32_t nv);
HALCYRA_EXPORT float HALCYRA_CALL VECDISTANCE(const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT float HALCYRA_CALL VECDOT(const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void HALCYRA_CALL VECCLAMP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                             const float *hi, int32_t nhi);
HALCYRA_EXPORT void HALCYRA_CALL VECSMOOTSTEP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                                 const float *hi, int32_t nhi);
HALCYRA_EXPORT void HALCYRA_CALL VECMIX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb,
                           const float *t, int32_t nt);
HALCYRA_EXPORT void HALCYRA_CALL VECFACEFORWARD(float *out, int32_t n, const float *N, int32_t nN, const float *I, int32_t nI,
                                   const float *Nref, int32_t nNref);
HALCYRA_EXPORT void HALCYRA_CALL VECREFLECT(float *out, int32_t n, const float *I, int32_t nI, const float *N, int32_t nN);
HALCYRA_EXPORT int8_t HALCYRA_CALL VECANYTRUE(const float *v, int32_t nv);
HALCYRA_EXPORT int8_t HALCYRA_CALL VECALLTRUE(const float *v, int32_t nv);
HALCYRA_EXPORT uint32_t HALCYRA_CALL VECRGB(const float *v, int32_t nv);
HALCYRA_EXPORT void HALCYRA_CALL MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar,
                            const float *b, int32_t bc, int32_t br);
HALCYRA_EXPORT void HALCYRA_CALL IDENTITYMATRIXSET(float *m, int32_t size);

/* ---- The simulation clock, exported by the editor -----------------------------------------------
 * Seconds on the clock the live view runs on: it stands still while the view is paused, moves one
 * frame's time per step, and runs at the chosen speed (0.25x to 2x). Time animations and spawning
 * with it rather than a clock of your own, so that they follow pause, step and speed; only the
 * difference between two readings means anything. Editors from before this function do not export
 * it: a tool that must also load into those can declare it weak and use its own clock while the
 * function's address is null.
 */
HALCYRA_EXPORT double SIMULATIONSECONDS(void);

/* ---- The simulation's random sequence, exported by the editor -----------------------------------
 * Uniform 32-bit values (every bit random) from the simulation's own generator. At each level start
 * the editor resets it with the level's seed (1 unless the user chose another) and also seeds the C
 * library's generator with srand(seed), so a tool that draws with rand() repeats itself as well. But
 * rand() is shared with every library in the process, and anything that calls it moves your
 * sequence on; SIMULATIONRANDOM is moved on by tools alone, so a level, its seed and the frame rate
 * give the same particles every time (recordings rely on that). For a float in [0, 1):
 * (SIMULATIONRANDOM() >> 8) * (1.0f / 16777216.0f). Editors from before this function do not export
 * it: declare it weak and fall back to rand() while its address is null.
 */
HALCYRA_EXPORT uint32_t SIMULATIONRANDOM(void);

/* ---- Records shared with the editor ------------------------------------------------------------
 * Little-endian, fixed layouts: the static assertions at the end of this header check every size and
 * offset for 32-bit and 64-bit builds. A pointer field is pointer-sized; nothing else changes.
 */

/* Two floats laid out as the editor's VEC2 (x, then y). */
typedef struct TOOLVEC2 {
  float x;
  float y;
} TOOLVEC2;

/* The view record: one per editor, handed to tools with messages 2, 7, 8 and 9. */
typedef struct VIEWSTATE {
  int32_t viewX;            /* left edge of the game area in the view window, pixels */
  int32_t viewHeight;       /* height of the game area, pixels */
  int32_t viewWidth;        /* width of the game area, pixels */
  int32_t viewY;            /* distance of the game area from the bottom of the window, pixels */
  float mouseX;             /* mouse in game units, a whole number 0 .. gameWidth */
  float mouseY;             /* 0 at the bottom edge .. gameHeight */
  int32_t mouseAux;         /* never written by the editor */
  int32_t mouseButtons;     /* 1 while the left button was down at the last mouse move */
  float prevMouseX;         /* mouseX before the last move (and at the end of each frame) */
  float prevMouseY;
  int32_t prevMouseAux;
  int32_t prevMouseButtons;
  int32_t heldItem;         /* set before message 2: hoverItem while the button is down, else 0 */
  int32_t hoverItem;        /* written by tools only */
  float pickDistance;       /* -1.0 before message 2; tools write it */
  int32_t pickItem;         /* 0 before message 2; tools write it */
  float gameWidth;          /* game size in game units */
  float gameHeight;
  float mouseCarryX;        /* fraction of a game unit carried between mouse moves */
  float mouseCarryY;
} VIEWSTATE;

/* One particle. Tools allocate it with malloc, fill every field and link it into the list whose head
 * they receive with message 2; from then on the editor owns it, moves it, draws it and frees it. */
typedef struct PARTICLE {
  TOOLVEC2 position;        /* game units, y grows upwards */
  TOOLVEC2 previous;        /* the segment drawn runs from here to position */
  TOOLVEC2 velocity;        /* game units per second */
  float life;               /* seconds left */
  float color[3];           /* red, green, blue, 0.0 .. 1.0 */
  float slowTime;           /* seconds spent in a row slower than 50 units per second */
  int32_t hold;             /* not 0: the next update does not move the particle */
  struct PARTICLE *next;
} PARTICLE;

/* One instance to draw with TOOLPAINT. The painter writes only through pulse. */
typedef struct PAINTITEM {
  int32_t x;                /* centre, game units */
  int32_t y;
  int32_t radius;           /* radius of disc and ring; also the number of segments of each circle */
  int32_t angle;            /* texture rotation, degrees clockwise */
  int32_t ringOn;           /* 0: a thin white outline; otherwise a soft coloured ring */
  float ringColor[3];
  float alpha;              /* overall opacity */
  float *pulse;             /* the instance's pulse, 0.0 .. 1.0, kept by the tool */
  int32_t handles;          /* 0 none (pulse falls), 1 four move arrows, 2 two resize arrows */
  uint32_t texture;         /* GL texture name for the badge */
} PAINTITEM;

/* ---- Entry points --------------------------------------------------------------------------------
 * Main is the one symbol every tool exports (ParamRange and WantsKey, below, are optional). Every argument and
 * the result is pointer-sized: texts and record addresses travel in them unchanged. The painter arrives with message 5 "toolpaint".
 */
typedef intptr_t (HALCYRA_CALL *TOOLMAINPROC)(intptr_t message, intptr_t a, intptr_t b, intptr_t c);
typedef void (HALCYRA_CALL *TOOLPAINTPROC)(PAINTITEM *item, VIEWSTATE *view);

HALCYRA_EXPORT intptr_t HALCYRA_CALL Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c);

/* ---- Messages ------------------------------------------------------------------------------------
 *  0  unload                      (0, 0, 0)                    just before the library is released
 *  1  load                        (0, 0, 0)                    answer 0 to refuse the load
 *  2  frame start                 (VIEWSTATE*, PARTICLE**, 0)  every frame, before 7, 8, 9
 *  3  reset                       (0, 0, 0)                    drop every instance
 *  4  create instance             (0, 0, 0)                    answer 1, 2, 3 ... counted since reset
 *  5  set                         (instance or 0, key, value)  see the keys below
 *  6  get                         (key, instance or 0, 0)      see the keys below
 *  7  draw, first pass            (VIEWSTATE*, 0, texture)
 *  8  draw, second pass           (VIEWSTATE*, 0, texture)     after every tool had 7
 *  9  draw, third pass            (VIEWSTATE*, 0, texture)     after every tool had 8
 * 10  blur pass                   (0, 0, 0)                    drawing goes into the glow picture
 */
enum {
  TOOL_MSG_UNLOAD = 0,
  TOOL_MSG_LOAD = 1,
  TOOL_MSG_FRAME = 2,
  TOOL_MSG_RESET = 3,
  TOOL_MSG_CREATEINSTANCE = 4,
  TOOL_MSG_SET = 5,
  TOOL_MSG_GET = 6,
  TOOL_MSG_DRAW1 = 7,
  TOOL_MSG_DRAW2 = 8,
  TOOL_MSG_DRAW3 = 9,
  TOOL_MSG_BLURPASS = 10
};

/* Keys of message 5 with instance 0: the painter's address, the 16 channel volumes' address. With an
 * instance, the key is a parameter name and the value its new integer value. */
#define TOOL_KEY_TOOLPAINT "toolpaint"
#define TOOL_KEY_MUSIC "music"
/* Keys of message 6 with instance 0 and their answers: the tool's name (text), its texture file
 * relative to the editor's texture folder (text, or 0 for none), the number of parameters (integer),
 * and "param" followed by 1 .. numparam in decimal: that parameter's name (text). With an instance,
 * the key is a parameter name and the answer its current integer value. Texts stay the tool's; the
 * editor copies them at once. */
#define TOOL_KEY_NAME "Name"
#define TOOL_KEY_TEXTURE "texture"
#define TOOL_KEY_NUMPARAM "numparam"
#define TOOL_KEY_PARAM "param"

/* ---- Parameter ranges (optional) ----------------------------------------------------------------
 * A tool may tell the editor, per parameter, the least and greatest value it keeps, a step, the
 * value a new instance gets and a short help text, by exporting ParamRange as well as Main. The
 * editor then shows the parameter as a slider (or a plain number, or with a colour swatch), keeps
 * typed and dragged values within the range, and shows the help as the field's tooltip. A tool
 * without this export works as before: nothing of Main changes, and the editor asks ParamRange only
 * of the tools that define it.
 *
 * The editor calls ParamRange(parameter name, record) with the record filled with zeros except
 * size, the bytes of the record it passes (a later editor may pass a longer one: fill only the
 * fields that fit in size). Answer 1 after filling it, or 0 for a parameter without a range (the
 * record is then ignored). Rules, which halcyra-toolcheck checks: least <= initial <= greatest,
 * step at least 1; help is null or a short line of readable text (UTF-8, no control characters, at
 * most TOOL_HELP_LIMIT bytes) that stays valid while the library is loaded.
 *
 *     HALCYRA_EXPORT int32_t ParamRange(const char *parameter, TOOLPARAMRANGE *range) {
 *       if (strcmp(parameter, "rate") != 0) return 0;
 *       range->least = 0; range->greatest = 600; range->step = 5; range->initial = 60;
 *       range->help = "Sparks per second";
 *       return 1;
 *     }
 */
enum {
  TOOL_LOOK_SLIDER = 0, /* a bar filled up to the value */
  TOOL_LOOK_NUMBER = 1, /* a plain number that can be dragged (positions, wide ranges) */
  TOOL_LOOK_HUE = 2     /* degrees on the colour wheel: a swatch of that hue beside the number */
};
#define TOOL_HELP_LIMIT 200

typedef struct TOOLPARAMRANGE {
  int32_t size;     /* set by the editor: bytes of this record */
  int32_t least;    /* smallest value the parameter takes */
  int32_t greatest; /* largest value */
  int32_t step;     /* a drag moves the value in steps of this, 1 or more */
  int32_t initial;  /* the value of a new instance */
  int32_t look;     /* TOOL_LOOK_SLIDER, TOOL_LOOK_NUMBER or TOOL_LOOK_HUE */
  const char *help; /* one short line for the tooltip, or null */
} TOOLPARAMRANGE;

typedef int32_t (*TOOLPARAMRANGEPROC)(const char *parameter, TOOLPARAMRANGE *range);
HALCYRA_EXPORT int32_t ParamRange(const char *parameter, TOOLPARAMRANGE *range);

/* ---- Lines and rectangles (optional) ------------------------------------------------------------
 * The painter for what is not a disc: a line or a rectangle's outline, one pixel wide, in the
 * colour and opacity given, with the instances' highlighting (the same pulse: while the shape has
 * handles it rises, and a white glow of alpha x pulse grows around the shape; the shape's colour
 * brightens towards white with it; while nothing is held, the ends or corners show small white
 * squares). A tool asks for it by exporting WantsKey as well as Main. Right after "toolpaint" the
 * editor asks WantsKey("toolshape"); a tool that answers 1 then gets message 5 (0, "toolshape",
 * address of TOOLSHAPE). A tool without WantsKey is asked nothing and sees no new key. WantsKey
 * answers 0 for every key it does not know: later editors may ask it about keys of their own.
 *
 *     HALCYRA_EXPORT int32_t WantsKey(const char *key) { return strcmp(key, TOOL_KEY_TOOLSHAPE) == 0; }
 *
 * Call TOOLSHAPE as TOOLPAINT is called: during messages 7 to 10 with the view record the tool got,
 * any number of times (shapes are not instances: paint each instance once with TOOLPAINT still).
 * Fill size with sizeof(SHAPEITEM); the editor reads no field beyond it. halcyra-toolcheck checks
 * every call: when it comes, the kind, finite corners, colour and alpha within 0..1, the pulse.
 */
#define TOOL_KEY_TOOLSHAPE "toolshape"
enum {
  TOOL_SHAPE_LINE = 1,     /* from (x0, y0) to (x1, y1) */
  TOOL_SHAPE_RECTANGLE = 2 /* the outline of the upright rectangle with corners (x0, y0) and (x1, y1) */
};

typedef struct SHAPEITEM {
  int32_t size;             /* bytes of this record: sizeof(SHAPEITEM) */
  int32_t kind;             /* TOOL_SHAPE_LINE or TOOL_SHAPE_RECTANGLE; other kinds draw nothing */
  float x0, y0, x1, y1;     /* game units */
  float color[3];           /* red, green, blue, 0.0 .. 1.0 */
  float alpha;              /* opacity, 0.0 .. 1.0 */
  float *pulse;             /* the shape's pulse, 0.0 .. 1.0, kept by the tool, advanced by the painter */
  int32_t handles;          /* 0: the pulse falls; otherwise it rises and, while nothing is held, the
                               ends or corners show */
} SHAPEITEM;

typedef void (HALCYRA_CALL *TOOLSHAPEPROC)(const SHAPEITEM *item, VIEWSTATE *view); /* as the painter */
typedef int32_t (*TOOLWANTSKEYPROC)(const char *key);
HALCYRA_EXPORT int32_t WantsKey(const char *key);

/* Number of entries of the channel-volume array (MIDI channels 0 .. 15, factors 0.0 .. 1.0). */
#define TOOL_MUSIC_CHANNELS 16

/* ---- Layout checks -------------------------------------------------------------------------------- */

#ifdef __cplusplus
#define HALCYRA_LAYOUT(cond, what) static_assert(cond, what)
#else
#define HALCYRA_LAYOUT(cond, what) _Static_assert(cond, what)
#endif

HALCYRA_LAYOUT(sizeof(TOOLVEC2) == 8, "TOOLVEC2 size");
HALCYRA_LAYOUT(sizeof(VIEWSTATE) == 80, "VIEWSTATE size");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, viewX) == 0, "VIEWSTATE.viewX");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, viewHeight) == 4, "VIEWSTATE.viewHeight");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, viewWidth) == 8, "VIEWSTATE.viewWidth");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, viewY) == 12, "VIEWSTATE.viewY");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseX) == 16, "VIEWSTATE.mouseX");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseY) == 20, "VIEWSTATE.mouseY");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseAux) == 24, "VIEWSTATE.mouseAux");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseButtons) == 28, "VIEWSTATE.mouseButtons");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, prevMouseX) == 32, "VIEWSTATE.prevMouseX");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, prevMouseY) == 36, "VIEWSTATE.prevMouseY");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, prevMouseAux) == 40, "VIEWSTATE.prevMouseAux");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, prevMouseButtons) == 44, "VIEWSTATE.prevMouseButtons");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, heldItem) == 48, "VIEWSTATE.heldItem");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, hoverItem) == 52, "VIEWSTATE.hoverItem");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, pickDistance) == 56, "VIEWSTATE.pickDistance");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, pickItem) == 60, "VIEWSTATE.pickItem");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, gameWidth) == 64, "VIEWSTATE.gameWidth");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, gameHeight) == 68, "VIEWSTATE.gameHeight");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseCarryX) == 72, "VIEWSTATE.mouseCarryX");
HALCYRA_LAYOUT(offsetof(VIEWSTATE, mouseCarryY) == 76, "VIEWSTATE.mouseCarryY");

HALCYRA_LAYOUT(offsetof(PARTICLE, position) == 0, "PARTICLE.position");
HALCYRA_LAYOUT(offsetof(PARTICLE, previous) == 8, "PARTICLE.previous");
HALCYRA_LAYOUT(offsetof(PARTICLE, velocity) == 16, "PARTICLE.velocity");
HALCYRA_LAYOUT(offsetof(PARTICLE, life) == 24, "PARTICLE.life");
HALCYRA_LAYOUT(offsetof(PARTICLE, color) == 28, "PARTICLE.color");
HALCYRA_LAYOUT(offsetof(PARTICLE, slowTime) == 40, "PARTICLE.slowTime");
HALCYRA_LAYOUT(offsetof(PARTICLE, hold) == 44, "PARTICLE.hold");
HALCYRA_LAYOUT(offsetof(PARTICLE, next) == 48, "PARTICLE.next");

HALCYRA_LAYOUT(offsetof(PAINTITEM, x) == 0, "PAINTITEM.x");
HALCYRA_LAYOUT(offsetof(PAINTITEM, y) == 4, "PAINTITEM.y");
HALCYRA_LAYOUT(offsetof(PAINTITEM, radius) == 8, "PAINTITEM.radius");
HALCYRA_LAYOUT(offsetof(PAINTITEM, angle) == 12, "PAINTITEM.angle");
HALCYRA_LAYOUT(offsetof(PAINTITEM, ringOn) == 16, "PAINTITEM.ringOn");
HALCYRA_LAYOUT(offsetof(PAINTITEM, ringColor) == 20, "PAINTITEM.ringColor");
HALCYRA_LAYOUT(offsetof(PAINTITEM, alpha) == 32, "PAINTITEM.alpha");

HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, size) == 0, "TOOLPARAMRANGE.size");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, least) == 4, "TOOLPARAMRANGE.least");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, greatest) == 8, "TOOLPARAMRANGE.greatest");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, step) == 12, "TOOLPARAMRANGE.step");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, initial) == 16, "TOOLPARAMRANGE.initial");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, look) == 20, "TOOLPARAMRANGE.look");
HALCYRA_LAYOUT(offsetof(TOOLPARAMRANGE, help) == 24, "TOOLPARAMRANGE.help");

HALCYRA_LAYOUT(offsetof(SHAPEITEM, size) == 0, "SHAPEITEM.size");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, kind) == 4, "SHAPEITEM.kind");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, x0) == 8, "SHAPEITEM.x0");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, y1) == 20, "SHAPEITEM.y1");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, color) == 24, "SHAPEITEM.color");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, alpha) == 36, "SHAPEITEM.alpha");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, pulse) == 40, "SHAPEITEM.pulse");

#if UINTPTR_MAX == 0xFFFFFFFFu
/* 32-bit: pointers take 4 bytes, no padding anywhere. */
HALCYRA_LAYOUT(sizeof(void *) == 4, "32-bit pointers");
HALCYRA_LAYOUT(sizeof(PARTICLE) == 52, "PARTICLE size (32-bit)");
HALCYRA_LAYOUT(sizeof(PAINTITEM) == 48, "PAINTITEM size (32-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, pulse) == 36, "PAINTITEM.pulse (32-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, handles) == 40, "PAINTITEM.handles (32-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, texture) == 44, "PAINTITEM.texture (32-bit)");
HALCYRA_LAYOUT(sizeof(TOOLPARAMRANGE) == 28, "TOOLPARAMRANGE size (32-bit)");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, handles) == 44, "SHAPEITEM.handles (32-bit)");
HALCYRA_LAYOUT(sizeof(SHAPEITEM) == 48, "SHAPEITEM size (32-bit)");
#else
/* 64-bit: pointers take 8 bytes; PAINTITEM has 4 bytes of padding before pulse. */
HALCYRA_LAYOUT(sizeof(void *) == 8, "64-bit pointers");
HALCYRA_LAYOUT(sizeof(PARTICLE) == 56, "PARTICLE size (64-bit)");
HALCYRA_LAYOUT(sizeof(PAINTITEM) == 56, "PAINTITEM size (64-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, pulse) == 40, "PAINTITEM.pulse (64-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, handles) == 48, "PAINTITEM.handles (64-bit)");
HALCYRA_LAYOUT(offsetof(PAINTITEM, texture) == 52, "PAINTITEM.texture (64-bit)");
HALCYRA_LAYOUT(sizeof(TOOLPARAMRANGE) == 32, "TOOLPARAMRANGE size (64-bit)");
HALCYRA_LAYOUT(offsetof(SHAPEITEM, handles) == 48, "SHAPEITEM.handles (64-bit)");
HALCYRA_LAYOUT(sizeof(SHAPEITEM) == 56, "SHAPEITEM size (64-bit)");
#endif
#undef HALCYRA_LAYOUT

#ifdef __cplusplus
}
#endif

#endif /* HALCYRA_TOOL_H */
