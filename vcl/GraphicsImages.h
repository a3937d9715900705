#pragma once
// Graphics (unit "Graphics"): the abstract TGraphic, bitmaps, icons,
// metafiles with their recording canvas, and the picture that holds any of
// them.

#include "vcl/EventTypes.h"
#include "vcl/GraphicsCanvas.h"
#include "vcl/GraphicsShared.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vcl {

// `OnProgress` is the event type of vcl/EventTypes.h (TProgressEvent with its
// TProgressStage), so a script's handler is forwarded like any other kind.

/// An image of some kind that can draw itself on a canvas and be loaded
/// and saved. The abstract members raise EAbstractError "Abstract Error".
/// Objects that refer to a graphic without owning it (a brush's bitmap, a
/// metafile canvas's metafile) read null once it is freed.
class TGraphic : public TPersistent, public detail::TLinkTarget {
    VCL_DECLARE_CLASS(TGraphic)
public:
    /// An abstract graphic.
    TGraphic() = default;

    /// True when there is no image.
    virtual bool Empty() const;
    /// Width in pixels.
    virtual int Width() const;
    /// Sets `Width`.
    virtual void SetWidth(int value);
    /// Height in pixels.
    virtual int Height() const;
    /// Sets `Height`.
    virtual void SetHeight(int value);
    /// Reads the file `fileName`.
    virtual void LoadFromFile(const std::string& fileName);
    /// Writes the image to `fileName`.
    virtual void SaveToFile(const std::string& fileName);

    /// True after a change since `Modified` was last cleared.
    bool Modified() const noexcept { return modified_; }
    /// Setting true reports a change; false clears the flag.
    void SetModified(bool value);
    /// Drawn with its transparent parts left out.
    bool Transparent() const noexcept { return transparent_; }
    /// Sets `Transparent`.
    virtual void SetTransparent(bool value);
    /// True when the palette changed (kept for hosts; no palettes here).
    bool PaletteModified() const noexcept { return paletteModified_; }
    /// Sets `PaletteModified`.
    void SetPaletteModified(bool value) noexcept { paletteModified_ = value; }

    TNotifyEvent OnChange;     ///< after every change of the image
    TProgressEvent OnProgress; ///< while loading

protected:
    friend class TCanvas;
    friend class TPicture;
    /// Draws the image scaled into `rect` of `canvas`.
    virtual void Draw(TCanvas* canvas, const TRect& rect);
    /// Sets `Modified` and fires `OnChange`.
    virtual void Changed();
    /// Fires `OnProgress`.
    void Progress(TProgressStage stage, std::uint8_t percent, bool redrawNow, const TRect& r,
                  const std::string& msg);

private:
    bool modified_ = false;
    bool transparent_ = false;
    bool paletteModified_ = false;
};

/// Bit depths of a bitmap. pf32bit keeps alpha; pf1bit keeps black and
/// white only (every change is reduced to the nearer of the two); the
/// others hold 24-bit colour.
enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};
/// Where a bitmap's transparent colour comes from: its bottom-left pixel
/// (tmAuto) or `TransparentColor` (tmFixed).
enum TTransparentMode { tmAuto, tmFixed };
/// Kind of a bitmap's handle (kept for hosts; both draw the same here).
enum TBitmapHandleType { bmDIB, bmDDB };

/// A bitmap: a pixel surface with its own canvas. Resizing keeps the pixels
/// that still fit and paints new ones white. An Assign shares the pixels,
/// which are copied before either bitmap changes. Files: PNG and BMP
/// (uncompressed 1, 4, 8, 24 and 32 bits) are read, recognised by content;
/// SaveToFile writes PNG when the name ends in ".png", BMP otherwise.
class TBitmap : public TGraphic {
    VCL_DECLARE_CLASS(TBitmap)
public:
    /// An empty bitmap.
    TBitmap();
    /// Frees the canvas and releases the pixels.
    ~TBitmap() override;

    /// Copies a bitmap (shared until one changes); any other graphic is
    /// drawn onto a bitmap of its size; null empties the bitmap.
    void Assign(TPersistent* source) override;

    /// The bitmap's canvas (owned, made on first read).
    TCanvas* Canvas() const;
    /// True when width or height is 0.
    bool Empty() const override;
    /// Width in pixels.
    int Width() const override;
    /// Resizes (content kept where it fits).
    void SetWidth(int value) override;
    /// Height in pixels.
    int Height() const override;
    /// Resizes (content kept where it fits).
    void SetHeight(int value) override;
    /// Resizes both ways at once.
    void SetSize(int width, int height);

    /// Bit depth.
    TPixelFormat PixelFormat() const noexcept { return pixelFormat_; }
    /// Sets `PixelFormat` (converting the pixels).
    void SetPixelFormat(TPixelFormat value);
    /// True for a black-and-white bitmap (pf1bit).
    bool Monochrome() const noexcept { return pixelFormat_ == pf1bit; }
    /// Makes the bitmap black and white, or device depth again.
    void SetMonochrome(bool value) { SetPixelFormat(value ? pf1bit : pfDevice); }
    /// Handle kind.
    TBitmapHandleType HandleType() const noexcept { return handleType_; }
    /// Sets `HandleType`.
    void SetHandleType(TBitmapHandleType value) noexcept { handleType_ = value; }
    /// Ignore the palette when drawing (kept for hosts).
    bool IgnorePalette() const noexcept { return ignorePalette_; }
    /// Sets `IgnorePalette`.
    void SetIgnorePalette(bool value) noexcept { ignorePalette_ = value; }
    /// The colour left out when `Transparent`: the bottom-left pixel
    /// (tmAuto) or the colour set (tmFixed); clDefault when empty.
    TColor TransparentColor() const;
    /// Sets the colour (and tmFixed; clDefault returns to tmAuto).
    void SetTransparentColor(TColor value);
    /// Source of the transparent colour.
    TTransparentMode TransparentMode() const noexcept { return transparentMode_; }
    /// Sets `TransparentMode`.
    void SetTransparentMode(TTransparentMode value);

    /// Reads a PNG or BMP file (EInvalidGraphic "Bitmap image is not valid"
    /// for anything else), reporting progress.
    void LoadFromFile(const std::string& fileName) override;
    /// Writes PNG (".png") or BMP.
    void SaveToFile(const std::string& fileName) override;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;
    void Changed() override;

private:
    friend class TBitmapCanvas;
    friend struct detail::TImageAccess;
    void Unshare();                         // copy the pixels when others share them
    void NewImage(_cairo_surface* surface); // adopt a surface as our own image
    TBitmapImage* image_;
    mutable std::unique_ptr<TCanvas> canvas_;
    TPixelFormat pixelFormat_ = pfDevice;
    TBitmapHandleType handleType_ = bmDIB;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clDefault;
    bool ignorePalette_ = false;
};

/// An icon: a small image with alpha, drawn transparent. Icons are kept as
/// PNG: LoadFromFile reads PNG files and ".ico" files whose largest image
/// is stored as PNG; SaveToFile writes PNG. Its size comes from the image
/// (setting it raises EInvalidGraphicOperation "Cannot change the size of
/// an icon").
class TIcon : public TGraphic {
    VCL_DECLARE_CLASS(TIcon)
public:
    /// An empty icon.
    TIcon();
    /// Releases the image.
    ~TIcon() override;

    /// Copies an icon (sharing its image); null empties it.
    void Assign(TPersistent* source) override;
    /// True when there is no image.
    bool Empty() const override;
    /// Width in pixels.
    int Width() const override;
    /// Raises: an icon's size is its image's.
    void SetWidth(int value) override;
    /// Height in pixels.
    int Height() const override;
    /// Raises: an icon's size is its image's.
    void SetHeight(int value) override;
    /// Reads a PNG or a PNG-based ".ico" file (EInvalidGraphic "Icon image
    /// is not valid" otherwise).
    void LoadFromFile(const std::string& fileName) override;
    /// Writes PNG (EInvalidGraphicOperation for an empty icon).
    void SaveToFile(const std::string& fileName) override;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    friend struct detail::TImageAccess;
    TIconImage* image_;
};

/// A metafile: a recording of drawing operations (made with a
/// TMetafileCanvas) that replays onto any canvas, scaled to the rectangle
/// it is drawn in, and is saved as SVG. Its size is kept in hundredths of a
/// millimetre (`MMWidth`/`MMHeight`), or in units of `Inch` when that is
/// not 0; `Width`/`Height` are that size in screen pixels. Metafiles are
/// not read from files (EInvalidGraphic "Metafile is not valid").
class TMetafile : public TGraphic {
    VCL_DECLARE_CLASS(TMetafile)
public:
    /// An empty metafile.
    TMetafile();
    /// Releases the recording and its handle number.
    ~TMetafile() override;

    /// Copies a metafile (sharing its recording); null empties it.
    void Assign(TPersistent* source) override;
    /// Drops the recording.
    void Clear();
    /// True when nothing has been recorded.
    bool Empty() const override;
    /// Width in screen pixels.
    int Width() const override;
    /// Sets `Width`.
    void SetWidth(int value) override;
    /// Height in screen pixels.
    int Height() const override;
    /// Sets `Height`.
    void SetHeight(int value) override;
    /// Width in hundredths of a millimetre.
    int MMWidth() const;
    /// Sets `MMWidth`.
    void SetMMWidth(int value);
    /// Height in hundredths of a millimetre.
    int MMHeight() const;
    /// Sets `MMHeight`.
    void SetMMHeight(int value);
    /// Units per inch of the stored size (0: hundredths of a millimetre).
    int Inch() const noexcept;
    /// Sets `Inch` (the size in pixels stays).
    void SetInch(int value);
    /// Creator text given to the recording canvas.
    std::string CreatedBy() const;
    /// Description text given to the recording canvas.
    std::string Description() const;
    /// Enhanced format (kept for hosts; SVG either way).
    bool Enhanced() const noexcept { return enhanced_; }
    /// Sets `Enhanced`.
    void SetEnhanced(bool value) noexcept { enhanced_ = value; }
    /// The recording's handle number (0 when empty).
    std::intptr_t Handle() const;
    /// 0 empties the metafile; another metafile's handle shares its
    /// recording; any other number is refused (EInvalidGraphic
    /// "Metafile is not valid") and changes nothing.
    void SetHandle(std::intptr_t value);

    /// Raises EInvalidGraphic "Metafile is not valid".
    void LoadFromFile(const std::string& fileName) override;
    /// Writes the recording as SVG.
    void SaveToFile(const std::string& fileName) override;

protected:
    void Draw(TCanvas* canvas, const TRect& rect) override;

private:
    friend class TMetafileCanvas;
    friend struct detail::TImageAccess;
    void UniqueImage(); // a private image before a change
    TMetafileImage* image_;
    mutable std::intptr_t handle_ = 0;
    bool enhanced_ = true;
};

/// A canvas that records onto a metafile: it starts with what the metafile
/// holds, and hands the recording to the metafile when it is freed. The
/// metafile is not owned; `Metafile` reads null once it is freed, and the
/// recording is then dropped.
class TMetafileCanvas : public TCanvas {
    VCL_DECLARE_CLASS(TMetafileCanvas)
public:
    /// Records for `metafile` (null raises EInvalidGraphicOperation
    /// "A metafile canvas needs a metafile" before anything is made);
    /// `referenceDevice` is kept for hosts.
    TMetafileCanvas(TMetafile* metafile, std::intptr_t referenceDevice);
    /// The same with the creator and description texts of the recording.
    TMetafileCanvas(TMetafile* metafile, std::intptr_t referenceDevice,
                    const std::string& createdBy, const std::string& description);
    /// Hands the recording to the metafile (when it still exists).
    ~TMetafileCanvas() override;

    /// The metafile recorded for, null once it is freed.
    TMetafile* Metafile() const noexcept { return metafile_.Get(); }
    /// The reference device handle given at creation.
    std::intptr_t ReferenceDevice() const noexcept { return referenceDevice_; }

protected:
    void CreateHandle() override;

private:
    detail::TFreeLink<TMetafile> metafile_;
    _cairo_surface* recording_ = nullptr;
    std::intptr_t referenceDevice_;
    std::string createdBy_;
    std::string description_;
};

/// A picture: holds one graphic of any kind (owned). `Bitmap`, `Icon` and
/// `Metafile` return the graphic as that kind, replacing it with a new,
/// empty one when it is of another kind; writing any of them (or
/// `Graphic`) copies the value (Assign), never adopts it. `OnChange` fires
/// when the graphic changes or is replaced; `OnProgress` forwards the
/// graphic's progress while loading.
class TPicture : public TPersistent {
    VCL_DECLARE_CLASS(TPicture)
public:
    /// An empty picture.
    TPicture();
    /// Frees the graphic.
    ~TPicture() override;

    /// Copies a picture's graphic, a graphic, or (null) empties the picture.
    void Assign(TPersistent* source) override;

    /// The graphic (owned), null when empty.
    TGraphic* Graphic() const noexcept { return graphic_.get(); }
    /// Replaces the graphic with a copy of `value` (null empties).
    void SetGraphic(TGraphic* value);
    /// The graphic as a bitmap (made on first read).
    TBitmap* Bitmap() const;
    /// Sets the graphic to a copy of `value`.
    void SetBitmap(TBitmap* value) { SetGraphic(value); }
    /// The graphic as an icon (made on first read).
    TIcon* Icon() const;
    /// Sets the graphic to a copy of `value`.
    void SetIcon(TIcon* value) { SetGraphic(value); }
    /// The graphic as a metafile (made on first read).
    TMetafile* Metafile() const;
    /// Sets the graphic to a copy of `value`.
    void SetMetafile(TMetafile* value) { SetGraphic(value); }
    /// The graphic's width (0 when empty).
    int Width() const;
    /// The graphic's height (0 when empty).
    int Height() const;

    /// Reads a file into a new graphic of the kind its extension is
    /// registered for (".bmp", ".png": TBitmap; ".ico": TIcon); an unknown
    /// extension raises EInvalidGraphic "Unknown picture file extension (.%s)".
    /// When loading fails the picture keeps what it held.
    void LoadFromFile(const std::string& fileName);
    /// Writes the graphic (nothing when empty).
    void SaveToFile(const std::string& fileName);
    /// Registers the graphic class that reads files with `extension` (no dot).
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TClass graphicClass);

    TNotifyEvent OnChange;     ///< the graphic changed or was replaced
    TProgressEvent OnProgress; ///< progress of the graphic while loading

protected:
    /// Fires `OnChange`.
    virtual void Changed();

private:
    template <class T> T* ForceType() const;
    void Replace(std::unique_ptr<TGraphic> graphic);
    void GraphicChanged(TObject* sender);
    void GraphicProgress(TObject* sender, TProgressStage stage, std::uint8_t percent,
                         bool redrawNow, const TRect& r, const std::string& msg);
    mutable std::unique_ptr<TGraphic> graphic_;
};

} // namespace vcl
