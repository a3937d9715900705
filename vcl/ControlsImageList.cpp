/*
 * Keeps a list of equally sized images as 0x00RRGGBB pixels with optional masks, and binds the
 * list and its change links to scripts. Script calls cut a bitmap into tiles and pass each to Add.
 * Drawing goes the other way, through a pixel buffer and then, for a canvas, pixel by pixel. A
 * list and its links point at each other, and RegisterChanges and UnRegisterChanges keep both ends
 * in step. Edits that alter the images, their size or the background colour end in Change, which
 * runs handlers that may free the list, so members are not touched after it.
 */
#include "vcl/ControlsImageList.h"

#include "vcl/GraphicsCanvas.h"
#include "vcl/GraphicsImages.h"
#include "vcl/SysUtils.h"

#include <algorithm>

namespace vcl {

namespace {

// The names stand in the declaration order of TDrawingStyle: dsNormal has value 2 and is the third
// entry. A new enumerator needs its name at the same position.
constexpr const char* kDrawingStyleNames[] = {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"};
constexpr const char* kImageTypeNames[] = {"itImage", "itMask"};

constexpr TPropInfo kCustomImageListProps[] = {
    Prop<&TCustomImageList::Count>("Count", tkInteger, "Integer"),
    Prop<&TCustomImageList::DragCursor, &TCustomImageList::SetDragCursor>("DragCursor", tkInteger,
                                                                          "TCursor"),
    Prop<&TCustomImageList::Dragging>("Dragging", tkEnumeration, "Boolean"),
    NotHandled("Handle", "HImageList", false),
};

constexpr TPropInfo kChangeLinkProps[] = {
    Prop<&TChangeLink::OnChange, &TChangeLink::OnChange>("OnChange", tkMethod, "TNotifyEvent")
        .AsPublic(),
    Prop<&TChangeLink::Sender, &TChangeLink::SetSender>("Sender", tkClass, "TCustomImageList")
        .AsPublic()
        .AsField(),
};

// BkColor, Height and Width are written through their setters, so a write can fire Change and a
// new size drops the images. BlendColor, AllocBy and the other entries bound directly to a member
// change silently.
constexpr TPropInfo kImageListProps[] = {
    Prop<&TImageList::BlendColor, &TImageList::BlendColor>("BlendColor", tkInteger, "TColor")
        .AsField(),
    Prop<&TImageList::BkColor, &TImageList::SetBkColor>("BkColor", tkInteger, "TColor"),
    Prop<&TImageList::AllocBy, &TImageList::AllocBy>("AllocBy", tkInteger, "Integer").AsField(),
    Prop<&TImageList::DrawingStyle, &TImageList::DrawingStyle>("DrawingStyle", tkEnumeration,
                                                               "TDrawingStyle")
        .WithNames(kDrawingStyleNames)
        .AsField(),
    Prop<&TImageList::Height, &TImageList::SetHeight>("Height", tkInteger, "Integer"),
    Prop<&TImageList::ImageType, &TImageList::ImageType>("ImageType", tkEnumeration, "TImageType")
        .WithNames(kImageTypeNames)
        .AsField(),
    Prop<&TImageList::Masked, &TImageList::Masked>("Masked", tkEnumeration, "Boolean").AsField(),
    Prop<&TImageList::OnChange, &TImageList::OnChange>("OnChange", tkMethod, "TNotifyEvent"),
    Prop<&TImageList::ShareImages, &TImageList::ShareImages>("ShareImages", tkEnumeration,
                                                             "Boolean")
        .AsField(),
    Prop<&TImageList::Width, &TImageList::SetWidth>("Width", tkInteger, "Integer"),
};

// The component argument is ignored: a link is a plain TObject and gets no owner here.
TObject* CreateChangeLink(TComponent*) {
    return new TChangeLink;
}

// ---- Methods scripts call ---------------------------------------------------------------------
// Scripts hand images over as bitmaps: one as high as the list and a
// multiple of its width wide gives that many images, left to right
// (another size: EInvalidOperation "Invalid image size"). Returns the index
// of the first image added.

std::uint32_t ImagePixel(TColor c) noexcept { // 0x00BBGGRR to the list's 0x00RRGGBB
    // Swaps the low and third bytes, keeps green and drops the top byte: 0x000000FF (red as a
    // TColor) becomes 0x00FF0000.
    const auto v = static_cast<std::uint32_t>(c);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Cuts the bitmap into tiles and asks `shows` about each pixel. It receives bitmap coordinates,
// not tile coordinates, so a second bitmap of the same size can be sampled at the same point.
// Every tile is a separate Add and fires its own Change: a 48 x 16 bitmap on a 16 x 16 list gives
// three images and three notifications.
template <class Shows> std::int32_t AddImages(TCustomImageList* list, TBitmap& image, Shows shows) {
    const int w = list->Width();
    const int h = list->Height();
    // The list keeps its width at 1 or more, so the remainder has a valid divisor. The test for a
    // too narrow bitmap also catches width 0, whose remainder would be 0 and which would return an
    // index with no image behind it.
    if (image.Height() != h || image.Width() < w || image.Width() % w != 0)
        throw EInvalidOperation("Invalid image size");
    TCanvas* canvas = image.Canvas();
    const std::int32_t first = list->Count();
    for (int left = 0; left < image.Width(); left += w) {
        std::vector<std::uint32_t> pixels;
        std::vector<bool> mask;
        pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = left; x < left + w; ++x) {
                const TColor c = canvas->Pixels(x, y);
                pixels.push_back(ImagePixel(c));
                mask.push_back(shows(x, y, c));
            }
        list->Add(pixels, mask);
    }
    return first;
}

// With a mask bitmap of the same size: its white pixels are transparent.
std::int32_t AddBitmap(TCustomImageList* list, TBitmap& image, TBitmap* mask) {
    if (mask && (mask->Width() != image.Width() || mask->Height() != image.Height()))
        throw EInvalidOperation("Invalid image size");
    TCanvas* m = mask ? mask->Canvas() : nullptr;
    return AddImages(list, image, [m](int x, int y, TColor) {
        // Without a mask bitmap every pixel shows. The top byte of the mask's colour is ignored in
        // the comparison with white.
        return !m || (m->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF;
    });
}

// Pixels of `maskColor` are transparent.
std::int32_t AddMasked(TCustomImageList* list, TBitmap& image, TColor maskColor) {
    return AddImages(list, image, [maskColor](int, int, TColor c) { return c != maskColor; });
}

// Gives the method table one unambiguous function, as Draw is overloaded. The canvas comes by
// reference, so the overload's null test does not matter on this path.
void DrawOn(const TCustomImageList* list, TCanvas& canvas, std::int32_t x, std::int32_t y,
            std::int32_t index, bool enabled) {
    list->Draw(&canvas, x, y, index, enabled);
}

constexpr TMethodInfo kChangeLinkMethods[] = {
    Method<&TChangeLink::Change>("Change"),
};

constexpr TMethodInfo kCustomImageListMethods[] = {
    Method<&AddBitmap>("Add", nullptr),
    Method<&AddMasked>("AddMasked"),
    Method<&TCustomImageList::Delete>("Delete"),
    Method<&TCustomImageList::Clear>("Clear"),
    Method<&DrawOn>("Draw", true),
    Method<&TCustomImageList::RegisterChanges>("RegisterChanges"),
    Method<&TCustomImageList::UnRegisterChanges>("UnRegisterChanges"),
};

} // namespace

VCL_DEFINE_CLASS_METHODS(TChangeLink, TObject, "Controls", kChangeLinkProps, false,
                         CreateChangeLink, kChangeLinkMethods)
VCL_DEFINE_CLASS_METHODS(TCustomImageList, TComponent, "Controls", kCustomImageListProps, true,
                         ComponentCreator<TCustomImageList>, kCustomImageListMethods)
VCL_DEFINE_CLASS(TImageList, TCustomImageList, "Controls", kImageListProps, true,
                 ComponentCreator<TImageList>)

// ---- TChangeLink ----------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
    // Takes this link out of the list's vector, which would otherwise keep a dangling pointer and
    // call it on the next change.
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::SetSender(TCustomImageList* value) {
    if (value == sender_) return;
    // Needed for a null `value`, where RegisterChanges is not called to do the unlinking. It also
    // resets sender_ to null.
    if (sender_) sender_->UnRegisterChanges(this);
    if (value) value->RegisterChanges(this);
}

void TChangeLink::Change() {
    // Handlers receive the list as sender, not the link.
    if (sender_) OnChange(sender_);
}

// ---- TCustomImageList -----------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

// Sizes below 1 become 1, so (0, -5) gives 1 x 1. The fields are set directly, without a Change.
TCustomImageList* TCustomImageList::CreateSize(std::int32_t width, std::int32_t height) {
    auto* list = new TCustomImageList(nullptr);
    list->width_ = std::max(width, 1);
    list->height_ = std::max(height, 1);
    return list;
}

// Goes through the setters because the size fields are private to the base class. They clamp to 1
// as well, and their Change finds no links or handler yet.
TImageList* TImageList::CreateSize(std::int32_t width, std::int32_t height) {
    auto* list = new TImageList(nullptr);
    list->SetWidth(width);
    list->SetHeight(height);
    return list;
}

// Links are not owned, so they are only detached, not deleted. A link that outlives the list would
// otherwise call into freed memory from its own destructor.
TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : links_)
        link->sender_ = nullptr;
}

// Keeps the rule that a link is in links_ exactly once when its sender_ is this list, and in no
// other list. Registering twice does nothing. sender_ is written directly because SetSender calls
// back into this method.
void TCustomImageList::RegisterChanges(TChangeLink* link) {
    if (!link || link->sender_ == this) return;
    if (link->sender_) link->sender_->UnRegisterChanges(link);
    link->sender_ = this;
    links_.push_back(link);
}

// A link that is not in this list, null included, is left untouched, so one that belongs to
// another list keeps its sender.
void TCustomImageList::UnRegisterChanges(TChangeLink* link) noexcept {
    auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end()) return;
    links_.erase(it);
    link->sender_ = nullptr;
}

// Links are told in the order they registered, then the list's own OnChange. A link registered by
// a handler during the walk is not in the copy and first hears the next change.
void TCustomImageList::Change() {
    TObjectGuard guard(this);
    // A link's handler may unlink links or free the list: walk a copy and
    // skip links that left meanwhile.
    const std::vector<TChangeLink*> links = links_;
    for (TChangeLink* link : links) {
        // Must come before links_ is read, since the previous handler may have freed the list.
        if (!guard.Alive()) return;
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
    }
    if (guard.Alive()) OnChange(this);
}

void TCustomImageList::SetWidth(std::int32_t value) {
    // Clamped before the comparison, so setting 0 on a list of width 1 counts as no change and
    // keeps the images.
    value = std::max(value, 1);
    if (value == width_) return;
    width_ = value;
    // Stored images hold old width x height pixels, while Draw computes offsets from the current
    // width. Keeping them would shear the rows or read past the end.
    images_.clear();
    Change();
}

void TCustomImageList::SetHeight(std::int32_t value) {
    value = std::max(value, 1);
    if (value == height_) return;
    height_ = value;
    images_.clear();
    Change();
}

void TCustomImageList::SetBkColor(std::int32_t value) {
    if (value == bkColor_) return;
    bkColor_ = value;
    Change();
}

// Both vectors are checked before anything is stored, so a failed call leaves the list as it was.
// A 16 x 16 list needs exactly 256 pixels, and a mask of 256 entries or none.
std::int32_t TCustomImageList::Add(const std::vector<std::uint32_t>& pixels,
                                   const std::vector<bool>& mask) {
    const auto size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (pixels.size() != size || (!mask.empty() && mask.size() != size))
        throw EInvalidOperation("Invalid image size");
    images_.push_back(TImageListImage{pixels, mask});
    // Taken before Change, because a handler may add or delete images or free the list.
    const auto index = Count() - 1;
    Change();
    return index;
}

// The reference points into images_, so it holds only until the list is next modified.
const TImageListImage& TCustomImageList::Image(std::int32_t index) const {
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return images_[static_cast<std::size_t>(index)];
}

void TCustomImageList::Delete(std::int32_t index) {
    // Called only for its range check, which throws before the erase. Images behind the deleted
    // one move down by one index.
    Image(index);
    images_.erase(images_.begin() + index);
    Change();
}

void TCustomImageList::Clear() {
    if (images_.empty()) return;
    images_.clear();
    Change();
}

// The index is checked before the buffer, so a bad index throws even with a null buffer. `stride`
// counts pixels, not bytes. Hidden and clipped pixels leave the buffer's content as it was.
void TCustomImageList::Draw(std::uint32_t* buffer, std::int32_t stride, std::int32_t rows,
                            std::int32_t x, std::int32_t y, std::int32_t index,
                            bool enabled) const {
    const TImageListImage& image = Image(index);
    if (!buffer) return;
    for (std::int32_t row = 0; row < height_; ++row) {
        const std::int32_t ty = y + row;
        if (ty < 0 || ty >= rows) continue;
        for (std::int32_t col = 0; col < width_; ++col) {
            // Clipping is done per pixel: with x = -3, columns 0 to 2 are skipped and column 3
            // lands at buffer column 0.
            const std::int32_t tx = x + col;
            if (tx < 0 || tx >= stride) continue;
            const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(col);
            if (!image.Mask.empty() && !image.Mask[i]) continue;
            std::uint32_t p = image.Pixels[i];
            if (!enabled) {
                // The plain average of the three channels, written to each of them: 0x00FF0000
                // gives 255 / 3 = 85, so 0x00555555.
                const std::uint32_t grey =
                    (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
                p = (grey << 16) | (grey << 8) | grey;
            }
            buffer[static_cast<std::size_t>(ty) * static_cast<std::size_t>(stride) +
                   static_cast<std::size_t>(tx)] = p;
        }
    }
}

} // namespace vcl

namespace vcl {

void TCustomImageList::Draw(TCanvas* canvas, std::int32_t x, std::int32_t y, std::int32_t index,
                            bool enabled) const {
    const TImageListImage& image = Image(index);
    if (!canvas) return;
    std::vector<std::uint32_t> pixels(image.Pixels.size());
    // Drawn into a buffer of the image's size first, so masks and the grey
    // of a disabled image work as for any buffer.
    std::vector<bool> shown(image.Pixels.size(), false);
    // Visibility is recorded apart from the pixels, because a hidden pixel stays 0 in the buffer
    // and would look the same as a black one.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        shown[i] = image.Mask.empty() || image.Mask[i];
    // Passing the image's own size as stride and rows, at (0, 0), means nothing is clipped here.
    // The position on the canvas is added only below.
    Draw(pixels.data(), width_, height_, 0, 0, index, enabled);
    for (std::int32_t row = 0; row < height_; ++row)
        for (std::int32_t col = 0; col < width_; ++col) {
            const auto i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(col);
            if (!shown[i]) continue;
            const std::uint32_t p = pixels[i]; // 0x00RRGGBB; colours are 0x00BBGGRR
            canvas->SetPixels(
                x + col, y + row,
                static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF)));
        }
}

} // namespace vcl
