// The preview window: it stays hidden, lends its picture box to the host's window and unloads itself
// once the host takes the picture back out or goes away.
#include "shell/FrmOnizleme.h"

#include <type_traits>

#include "assets/assets.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "viewer/Caption.h"

using namespace platform;

namespace {

constexpr unsigned long kBlack = 0x000000;
constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kRed = 0xFF0000;

constexpr unsigned kWatchIntervalMs = 400;

// Where the panel stands in the designer; Load moves it over the host's client area.
constexpr float kPanelLeftTwips = 120;
constexpr float kPanelTopTwips = 0;
constexpr float kPanelWidthTwips = 2055;
constexpr float kPanelHeightTwips = 1680;

// The window's own font; nothing draws with it. The Turkish character set of the designer needs no
// counterpart here: the runtime draws its text as UTF-8.
const FontSpec kWindowFont{"MS Sans Serif", 9.75f, true, false};

constexpr const char* kCaptionFont = "Times New Roman";
constexpr float kLargePoints = 14.25f;
constexpr float kSmallPoints = 9.75f;

// The caption labels by index, in twips of the control that carries them. Indexes 0 and 1 together spell
// the product title; the web address uses a reserved example domain.
struct CaptionLabel {
    const char* text;
    float left, top, width, height;
    FontSpec font;
    unsigned long colour;
};
const CaptionLabel kCaptionLabels[] = {
    {"Tavir", 480, 0, 1335, 315, {kCaptionFont, kLargePoints, false, false}, kWhite},
    {" mo", 480, 240, 1260, 315, {kCaptionFont, kLargePoints, false, false}, kWhite},
    {"", 0, 0, 75, 330, {kCaptionFont, kLargePoints, true, true}, kWhite},   // on the window, never seen
    {"Ekran Koruyucu", 480, 720, 1305, 225, {kCaptionFont, kSmallPoints, false, false}, kWhite},
    {"www.tavirmo.example", 240, 1320, 1635, 330, {kCaptionFont, kLargePoints, true, false}, kRed},
    {"( Ver.1.0.0.3 )", 600, 960, 1020, 225, {kCaptionFont, kSmallPoints, false, false}, kWhite},
};
static_assert(std::extent_v<decltype(kCaptionLabels)> == FrmOnizlemeWindow::kLabelCount);

}  // namespace

FrmOnizlemeWindow::FrmOnizlemeWindow() {
    Caption = kCaption;
    BorderStyle = FormBorder::None;
    BackColor = kBlack;
    Icon = LoadPicture(assets::Icon());
    Font = kWindowFont;

    Timer1.SetInterval(kWatchIntervalMs);
    Timer1.OnTimer = [this] { Timer1_Timer(); };

    Picture1.BackColor = kBlack;
    Picture1.BorderStyle = PictureBorder::None;
    Picture1.ScaleModeValue = ScaleMode::Twips;
    Picture1.Move(kPanelLeftTwips, kPanelTopTwips, kPanelWidthTwips, kPanelHeightTwips);

    for (std::size_t index = 0; index < kLabelCount; ++index) {
        const CaptionLabel& design = kCaptionLabels[index];
        Label& label = Label1[index];
        label.Caption = design.text;
        label.Font = design.font;
        label.ForeColor = design.colour;
        label.Transparent = true;
        label.AutoSize = true;
        label.Move(design.left, design.top, design.width, design.height);
    }
}

void FrmOnizlemeWindow::Form_Load() {
    using namespace EkranKoruYordam;
    HookPreview(Picture1.hWnd());
    GetClientRect(HostWindow, &HostClientRect);
    // The products are whole twips in 32 bits, from the rounded twips per pixel.
    const std::int32_t widthTwips = (HostClientRect.right - HostClientRect.left) * std::int32_t{ScreenTwipsX};
    const std::int32_t heightTwips = (HostClientRect.bottom - HostClientRect.top) * std::int32_t{ScreenTwipsY};
    Picture1.Move(0, 0, static_cast<float>(widthTwips), static_cast<float>(heightTwips));
    SetParent(Picture1.hWnd(), HostWindow);
    PreviewAttached = true;
}

// The watch: the preview ends once the host window is gone or has handed the picture back.
void FrmOnizlemeWindow::Timer1_Timer() {
    const BOOL hostExists = IsWindow(EkranKoruYordam::HostWindow);
    if (hostExists == FALSE || !EkranKoruYordam::PreviewAttached) Unload();
}

void FrmOnizlemeWindow::Form_Unload(std::int16_t& Cancel) {
    (void)Cancel;
    EkranKoruYordam::UnhookPreview(Picture1.hWnd());
}

FrmOnizlemeWindow& FrmÖnizleme() {
    // Never destroyed: the program ends once this window has unloaded.
    static FrmOnizlemeWindow* const form = new FrmOnizlemeWindow;
    return *form;
}
