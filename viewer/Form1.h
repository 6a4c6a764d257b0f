// The viewer window: a borderless window over the whole screen that shows the panorama on a sphere.
#pragma once
#include <cstdint>

#include "platform/forms.h"
#include "viewer/ViewState.h"

class Form1Window : public platform::Form {
public:
    Form1Window();

    // Controls, in creation order.
    platform::Timer Timer1{*this};
    platform::PictureBox Picture2{*this, *this};          // the key card
    platform::PictureBox Picture1{*this, *this};          // the OpenGL drawing surface
    platform::Timer Timer2{*this};                        // lies on Picture1 in the designer
    platform::PictureBox Foto_Orta_Mesaj{*this, Picture1};   // medium-quality notice
    platform::PictureBox Foto_Dusuk_Mesaj{*this, Picture1};  // low-quality notice
    platform::PictureBox Foto_Kucuk{*this, Picture1};        // 1024 x 1024 panorama, never shown
    platform::PictureBox Foto_Buyuk{*this, Picture1};        // 2048 x 2048 panorama, never shown
    platform::Label Label1{*this, *this};

    ViewState View;

    // Window events.
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload(std::int16_t& Cancel) override;
    void Form_Terminate() override;

    // Methods.
    void ekran_koruyucu_yap();
    void key_isle(std::int16_t& KeyCode);
    void Objekt();
    void opengl_hareket(std::int32_t& x, std::int32_t& y);
    void opengl_ayarlar1();
    bool LoadGLTextures();
    void otoc();
    void Pohled();
    void kamera();
    void scroll_move(std::int32_t wParam);
    void ReplayScene();

    // Control events.
    void Picture1_Paint();
    void Timer1_Timer();
    void Timer2_Timer();
    void Picture_MouseMove();   // the MouseMove handler the six picture boxes share

private:
    void ExitSequence();   // unhook the wheel, show the cursor, end
};

// The program's one viewer window.
Form1Window& Form1();
