#pragma once
// Window messages, their parameters, virtual key codes and shift states of the windowing layer.
// Numbers are those of the original system, so that code written against them keeps its meaning.
#include <cstdint>

#include "platform/rtl/Types.h"

namespace kx {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HWND = uintptr_t;  // a window handle: a number, 0 for none; never reused within a run

// One message as the control's handler chain sees it.
struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

inline Word LoWord(uintptr_t v) { return Word(v & 0xFFFF); }
inline Word HiWord(uintptr_t v) { return Word((v >> 16) & 0xFFFF); }
inline LPARAM MakeLParam(Word lo, Word hi) { return LPARAM(Cardinal(lo) | (Cardinal(hi) << 16)); }

// Window messages.
enum : Cardinal {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETREDRAW = 0x000B,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020,
  WM_MOUSEACTIVATE = 0x0021,
  WM_GETMINMAXINFO = 0x0024,
  WM_NCPAINT = 0x0085,
  WM_GETDLGCODE = 0x0087,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_IME_STARTCOMPOSITION = 0x010D,
  WM_IME_ENDCOMPOSITION = 0x010E,
  WM_IME_COMPOSITION = 0x010F,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_INITMENUPOPUP = 0x0117,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_DROPFILES = 0x0233,
  WM_IME_SETCONTEXT = 0x0281,
  WM_IME_NOTIFY = 0x0282,
  WM_IME_CHAR = 0x0286,
  WM_MOUSELEAVE = 0x02A3,
  WM_CUT = 0x0300,
  WM_COPY = 0x0301,
  WM_PASTE = 0x0302,
  WM_CLEAR = 0x0303,
  WM_UNDO = 0x0304,
  WM_QUERYNEWPALETTE = 0x030F,
  WM_PALETTECHANGED = 0x0311,
  WM_THEMECHANGED = 0x031A,
  WM_INPUTLANGCHANGE = 0x0051,
  WM_CONTEXTMENU = 0x007B,
  EM_GETSEL = 0x00B0,
  EM_SETSEL = 0x00B1,
  WM_USER = 0x0400,
  EM_CANUNDO = 0x00C6,
  EM_UNDO = 0x00C7,
  EM_CANPASTE = WM_USER + 50,
  EM_REDO = WM_USER + 84,
  EM_CANREDO = WM_USER + 85,
  EM_GETTEXTRANGE = WM_USER + 75,
  // The framework's own notifications (CM_BASE = $B000).
  CM_BASE = 0xB000,
  CM_ACTIVATE = CM_BASE + 0,
  CM_DEACTIVATE = CM_BASE + 1,
  CM_ENABLEDCHANGED = CM_BASE + 3,
  CM_COLORCHANGED = CM_BASE + 4,
  CM_FONTCHANGED = CM_BASE + 5,
  CM_CURSORCHANGED = CM_BASE + 6,
  CM_PARENTCOLORCHANGED = CM_BASE + 9,
  CM_PARENTFONTCHANGED = CM_BASE + 10,
  CM_SHOWHINTCHANGED = CM_BASE + 13,
  CM_SHOWINGCHANGED = CM_BASE + 16,
  CM_ENTER = CM_BASE + 18,
  CM_EXIT = CM_BASE + 19,
  CM_VISIBLECHANGED = CM_BASE + 23,
  CM_MOUSEENTER = CM_BASE + 19 + 0x100,
  CM_MOUSELEAVE = CM_BASE + 20 + 0x100,
  CM_TEXTCHANGED = CM_BASE + 24,
  CM_HINTSHOW = CM_BASE + 48,
  CM_RELEASE = CM_BASE + 33,
  CM_MOUSEWHEEL = CM_BASE + 67,
};

// EM_GETTEXTRANGE's record: the character range (a negative cpMax: to the end) and the buffer
// that receives the text and its terminating zero.
struct TTextRange {
  Integer cpMin = 0;
  Integer cpMax = 0;
  char* lpstrText = nullptr;
};

// Window styles of CreateParams.
enum : Cardinal {
  WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
  WS_CLIPCHILDREN = 0x02000000, WS_CLIPSIBLINGS = 0x04000000, WS_TABSTOP = 0x00010000,
  WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_POPUP = 0x80000000
};
enum : Cardinal {
  WS_EX_CLIENTEDGE = 0x200, WS_EX_LEFTSCROLLBAR = 0x4000, WS_EX_ACCEPTFILES = 0x10,
  WS_EX_TRANSPARENT = 0x20
};

// Scroll bars.
enum : Integer { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : Integer {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
  SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
  SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};
enum : Cardinal {
  SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
  SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS
};
struct TScrollInfo {
  Cardinal fMask = 0;
  Integer nMin = 0;
  Integer nMax = 0;
  Cardinal nPage = 0;
  Integer nPos = 0;
  Integer nTrackPos = 0;
};

// WM_GETDLGCODE answers.
enum : Integer {
  DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
  DLGC_WANTCHARS = 0x80
};

// Key state bits of mouse messages and drag and drop.
enum : Cardinal {
  MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
  MK_ALT = 0x20
};

// Input-method composition flags (WM_IME_COMPOSITION's LParam).
enum : Cardinal { GCS_COMPSTR = 0x8, GCS_CURSORPOS = 0x80, GCS_RESULTSTR = 0x800 };

// Virtual key codes.
enum : Word {
  VK_LBUTTON = 1, VK_RBUTTON = 2, VK_CANCEL = 3, VK_MBUTTON = 4, VK_BACK = 8, VK_TAB = 9,
  VK_CLEAR = 12, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19,
  VK_CAPITAL = 20, VK_PROCESSKEY = 229, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
  VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_SELECT = 41, VK_PRINT = 42, VK_SNAPSHOT = 44, VK_INSERT = 45, VK_DELETE = 46, VK_HELP = 47,
  VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93, VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107,
  VK_SEPARATOR = 108, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112,
  VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117, VK_F7 = 118, VK_F8 = 119,
  VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123, VK_NUMLOCK = 144, VK_SCROLL = 145
};

// Shift states (a set of bits).
using TShiftState = Word;
enum : TShiftState {
  ssShift = 0x1, ssAlt = 0x2, ssCtrl = 0x4, ssLeft = 0x8, ssRight = 0x10, ssMiddle = 0x20,
  ssDouble = 0x40
};

enum TMouseButton : Byte { mbLeft, mbRight, mbMiddle };

// MessageBeep / MessageBox kinds.
enum : Cardinal {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200
};

// Modal results and MessageBox answers (the same numbers).
using TModalResult = Integer;
enum : Integer {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};
enum : Integer {
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7
};

// Drop effects of drag and drop.
enum : Integer {
  DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4
};

// Standard clipboard formats.
enum : Word {
  CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_DIB = 8, CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14, CF_HDROP = 15
};

}  // namespace kx
