// The settings window: it only shows the key card.
#pragma once
#include "platform/forms.h"

class FrmAyarlarWindow : public platform::Form {
public:
    FrmAyarlarWindow();

    platform::PictureBox Picture1{*this, *this};   // the key card
};

// The program's one settings window.
FrmAyarlarWindow& FrmAyarlar();
