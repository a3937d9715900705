#pragma once
// Drawing pieces the standard controls share: frames, check marks, text
// boxes. Everything draws at absolute canvas coordinates, so a control
// draws the same on its own canvas and inside a rendered form.
#include "vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace vcl::detail {

/// `text` without accelerator marks: `&x` is x, `&&` is `&`.
std::string StripAccel(const std::string& text);

/// A raised (button) or sunken (edit) 3D frame inside `r`; returns the area inside it.
TRect DrawFrame3D(TCanvas* canvas, TRect r, bool raised);

/// Fills `r` with `color`.
void Fill(TCanvas* canvas, const TRect& r, TColor color);

/// Prepares the canvas to write with `control`'s font (grey text when the
/// control is disabled) on a clear background.
void UseFont(TCanvas* canvas, const TControl* control);

/// Breaks `text` into the lines drawn in `width` pixels: at line breaks
/// and, when `wrap`, between words.
std::vector<std::string> TextLines(TCanvas* canvas, const std::string& text, int width, bool wrap);

/// Writes `lines` into `r`, each placed by `alignment`, the block by `layout`.
void DrawLines(TCanvas* canvas, const TRect& r, const std::vector<std::string>& lines,
               TAlignment alignment, TTextLayout layout);

/// A check box's square at `box`: a tick when checked, a grey square when grayed.
void DrawCheckMark(TCanvas* canvas, const TRect& box, TCheckBoxState state, bool enabled);

/// A radio button's circle at `box`, with a dot when checked.
void DrawRadioMark(TCanvas* canvas, const TRect& box, bool checked, bool enabled);

/// The rectangle `r` moved by (dx, dy).
inline TRect Offset(TRect r, int dx, int dy) {
    return Rect(WrapAdd(r.Left, dx), WrapAdd(r.Top, dy), WrapAdd(r.Right, dx),
                WrapAdd(r.Bottom, dy));
}

} // namespace vcl::detail
