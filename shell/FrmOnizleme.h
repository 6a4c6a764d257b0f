// The preview window: never shown; its picture box, a black panel of captions, goes into the host's window.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/forms.h"

class FrmOnizlemeWindow : public platform::Form {
public:
    FrmOnizlemeWindow();

    // Controls, in creation order.
    platform::Timer Timer1{*this};                   // the watch over the host window
    platform::PictureBox Picture1{*this, *this};     // the panel that goes into the host window
    // The caption labels; index 2 lies on the hidden window itself.
    static constexpr std::size_t kLabelCount = 6;
    platform::Label Label1[kLabelCount]{{*this, Picture1}, {*this, Picture1}, {*this, *this},
                              {*this, Picture1}, {*this, Picture1}, {*this, Picture1}};

    // Window events.
    void Form_Load() override;
    void Form_Unload(std::int16_t& Cancel) override;

    // Control events.
    void Timer1_Timer();
};

// The program's one preview window.
FrmOnizlemeWindow& FrmÖnizleme();
