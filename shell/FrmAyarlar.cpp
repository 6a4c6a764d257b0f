// The settings window: a fixed window with the key card, and no code of its own.
#include "shell/FrmAyarlar.h"

#include "assets/assets.h"
#include "viewer/Caption.h"

using namespace platform;

namespace {

constexpr unsigned long kWhite = 0xFFFFFF;
constexpr float kClientWidthTwips = 9750;
constexpr float kClientHeightTwips = 3615;
// The box is a little narrower than the window; at 15 twips a pixel it cuts off the card's bottom rows.
constexpr float kCardBoxWidthTwips = 9735;
constexpr float kCardBoxHeightTwips = 3615;

}  // namespace

FrmAyarlarWindow::FrmAyarlarWindow() {
    Caption = kCaption;
    BorderStyle = FormBorder::FixedSingle;
    BackColor = kWhite;
    StartUpCentre = true;
    Icon = LoadPicture(assets::Icon());
    SetClientSizeTwips(kClientWidthTwips, kClientHeightTwips);

    Picture1.BorderStyle = PictureBorder::Fixed3D;
    Picture1.SetPictureData(assets::KeyCard());
    Picture1.Move(0, 0, kCardBoxWidthTwips, kCardBoxHeightTwips);
}

FrmAyarlarWindow& FrmAyarlar() {
    // Never destroyed: closing the window unloads it and the program ends.
    static FrmAyarlarWindow* const form = new FrmAyarlarWindow;
    return *form;
}
