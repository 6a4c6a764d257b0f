// Controls on the server: pictures, borders, stacking and labels.
#include <string>
#include <vector>

#include "assets/assets.h"
#include "forms/fixture.h"
#include "platform/pictures.h"

namespace formstest {
namespace {

using platform::Form;
using platform::Label;
using platform::PictureBox;

// Colours are 0xRRGGBB, the same form PixelAt returns them in.
constexpr unsigned long kLeftColour = 0xC81E28;
constexpr unsigned long kRightColour = 0x1E64C8;

// A 40 x 30 bitmap: the left half one colour, the right half another.
std::vector<std::uint8_t> TwoColourBitmap() {
    // Pixels go in rows from the top, three bytes each. Columns 0 to 19 take the left colour and
    // columns 20 to 39 the right. For 0xC81E28 the casts keep the low byte of each shift: 0xC8,
    // then 0x1E, then 0x28.
    platform::Picture p;
    p.width = 40;
    p.height = 30;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const unsigned long c = x < 20 ? kLeftColour : kRightColour;
            p.rgb.push_back(static_cast<std::uint8_t>(c >> 16));
            p.rgb.push_back(static_cast<std::uint8_t>(c >> 8));
            p.rgb.push_back(static_cast<std::uint8_t>(c));
        }
    }
    // The raw pixels become the encoded bitmap bytes that SetPictureData accepts.
    return platform::EncodeBitmap(p);
}

class Controls : public FormsTest {};

// The inset is the border's width in pixels. Every probe adds it, so the same picture coordinates
// are checked with and without a border.
TEST_F(Controls, APictureBoxShowsItsPictureAtTheInnerTopLeft) {
    struct Case {
        platform::PictureBorder border;
        int inset;
        bool decodedAhead;  // on a second thread, laid out as a bitmap's rows
    };
    const auto bitmap = TwoColourBitmap();
    for (const Case& c : {Case{platform::PictureBorder::None, 0, false},
                          Case{platform::PictureBorder::Fixed3D, 2, false},
                          Case{platform::PictureBorder::None, 0, true}}) {
        Form form;
        // With pixel scale, Move's numbers are pixels. The box is 60 x 50 and the picture 40 x 30,
        // so the box has background to the right of the picture.
        form.ScaleModeValue = platform::ScaleMode::Pixels;
        form.SetClientSizeTwips(1500, 1500);
        PictureBox box{form, form};
        box.BorderStyle = c.border;
        box.BackColor = 0x00FF00;
        box.SetPictureData(bitmap);
        // DecodeAhead comes after SetPictureData, once there is data to decode.
        if (c.decodedAhead) box.DecodeAhead();
        box.Move(10, 10, 60, 50);
        form.Show();
        // Pixels are read through another client, so they are what the server shows, not what the
        // control believes it drew.
        testsupport::OtherClient other;
        const int i = c.inset;
        // With inset 2 the probe is (7,7), which is picture pixel (5,5) in the left half. Pumping
        // continues until painting has reached it.
        ASSERT_TRUE(PumpUntil([&] { return PixelAt(other.dpy(), box.hWnd(), i + 5, i + 5) == kLeftColour; }))
            << "inset " << i;
        // Picture pixel (30,25) lies in the right half, since 30 ≥ 20.
        EXPECT_EQ(PixelAt(other.dpy(), box.hWnd(), i + 30, i + 25), kRightColour);
        // Picture column 45 lies past the picture's 40 columns, so the green background must show.
        EXPECT_EQ(PixelAt(other.dpy(), box.hWnd(), i + 45, i + 10), 0x00FF00ul) << "background beside the picture";
        if (c.inset > 0) {
            // The top-left corner pixel of a Fixed3D border is expected to be grey.
            EXPECT_EQ(PixelAt(other.dpy(), box.hWnd(), 0, 0), 0x808080ul) << "the sunken border";
        }
    }
}

TEST_F(Controls, TheKeyCardJpegShowsAsDecoded) {
    const auto card = assets::KeyCard();
    if (card.empty()) GTEST_SKIP() << "the embedded pictures are not built in this tree";
    Form form;
    form.SetClientSizeTwips(9750, 3615);
    PictureBox box{form, form};
    box.SetPictureData(card);
    box.Move(0, 0, 9735, 3615);
    form.Show();
    // The expected colour is read from the decoded pixels at index (y·width + x)·3. For (100,50)
    // that is (50·650 + 100)·3 = 97800.
    const platform::Picture& pic = box.Picture();
    ASSERT_EQ(pic.width, 650);
    auto expected = [&](int x, int y) {
        const std::uint8_t* p = &pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3];
        return (static_cast<unsigned long>(p[0]) << 16) | (p[1] << 8) | p[2];
    };
    testsupport::OtherClient other;
    // The +2 assumes the box's default border insets the picture by two pixels, as Fixed3D did
    // above.
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(other.dpy(), box.hWnd(), 2 + 100, 2 + 50) == expected(100, 50); }));
    EXPECT_EQ(PixelAt(other.dpy(), box.hWnd(), 2 + 600, 2 + 200), expected(600, 200));
}

// The viewer's arrangement: a key card and a drawing surface on the form, notices inside the surface.
struct Layered : Form {
    // Picture2 is declared before Picture1, so it is constructed first. Both notices live inside
    // Picture1 and share the same rectangle, so the topmost one decides what shows.
    PictureBox Picture2{*this, *this};
    PictureBox Picture1{*this, *this};
    PictureBox NoticeA{*this, Picture1};
    PictureBox NoticeB{*this, Picture1};
    Layered() {
        ScaleModeValue = platform::ScaleMode::Pixels;
        BorderStyle = platform::FormBorder::None;
        SetClientSizeTwips(6000, 4500);
        // Picture2 starts hidden so that the tests can make it visible later and check where it
        // lands in the stacking.
        Picture2.SetVisible(false);
        Picture2.BackColor = 0xFF0000;
        Picture2.Move(50, 50, 100, 60);
        Picture1.BorderStyle = platform::PictureBorder::None;
        Picture1.ScaleModeValue = platform::ScaleMode::Pixels;
        Picture1.BackColor = 0x000000;
        Picture1.Move(0, 0, 400, 300);
        for (PictureBox* n : {&NoticeA, &NoticeB}) {
            n->SetVisible(false);
            n->Move(20, 20, 80, 40);
        }
        NoticeA.BackColor = 0x0000FF;
        NoticeB.BackColor = 0x00FF00;
    }
};

// XQueryTree lists children in stacking order, so back() is the topmost child. If the query fails,
// the list is empty.
std::vector<Window> Children(Display* dpy, platform::HWND parent) {
    Window root, par, *kids = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy, Xid(parent), &root, &par, &kids, &count)) {
        out.assign(kids, kids + count);  // bottom first
        XFree(kids);
    }
    return out;
}

TEST_F(Controls, AControlMadeVisibleShowsAboveTheSiblingsItCovers) {
    Layered form;
    form.Show();
    testsupport::OtherClient other;
    auto kids = Children(other.dpy(), form.hWnd());
    // The hidden key card already has a window, so the form has two children before it is shown.
    ASSERT_EQ(kids.size(), 2u);
    form.Picture2.SetVisible(true);
    kids = Children(other.dpy(), form.hWnd());
    EXPECT_EQ(kids.back(), Xid(form.Picture2.hWnd())) << "the key card lies above the drawing surface";
    // (100,80) lies inside both the key card (50..150, 50..110) and the black drawing surface. Red
    // there means the card is on top.
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(other.dpy(), form.hWnd(), 100, 80) == 0xFF0000; }))
        << "and shows there";

    // Each showing raises the control. Shown second, A ends on top. Hiding and reshowing B puts B
    // on top, and green at (30,30) inside both notices confirms it.
    form.NoticeB.SetVisible(true);
    form.NoticeA.SetVisible(true);
    EXPECT_EQ(Children(other.dpy(), form.Picture1.hWnd()).back(), Xid(form.NoticeA.hWnd()));
    form.NoticeB.SetVisible(false);
    form.NoticeB.SetVisible(true);
    EXPECT_EQ(Children(other.dpy(), form.Picture1.hWnd()).back(), Xid(form.NoticeB.hWnd()));
    ASSERT_TRUE(PumpUntil([&] { return PixelAt(other.dpy(), form.Picture1.hWnd(), 30, 30) == 0x00FF00; }));
}

TEST_F(Controls, ABoxOfNoSizeShowsNothing) {
    Layered form;
    form.Show();
    form.Picture2.SetVisible(true);
    // An X window cannot have zero width, so the control keeps its window unmapped while still
    // reporting itself visible.
    form.Picture2.Move(50, 50, 0, 60);
    testsupport::OtherClient other;
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(other.dpy(), Xid(form.Picture2.hWnd()), &attrs));
    EXPECT_EQ(attrs.map_state, IsUnmapped);
    EXPECT_TRUE(form.Picture2.Visible());
}

// --- labels --------------------------------------------------------------------------------------

struct Labelled : Form {
    // The two labels differ only in their container. The box covers the lower half of the form
    // (from 1500 twips down). The 75 x 75 size is a placeholder that AutoSize replaces.
    PictureBox Box{*this, *this};
    Label OnForm{*this, *this};
    Label InBox{*this, Box};
    Labelled() {
        SetClientSizeTwips(6000, 3000);
        Box.BorderStyle = platform::PictureBorder::None;
        Box.Move(0, 1500, 6000, 1500);
        for (Label* l : {&OnForm, &InBox}) {
            l->AutoSize = true;
            l->Font.name = "Times New Roman";
            l->Font.sizePoints = 14.25f;
            l->Caption = "F1 = Yardım - F10 Çıkış";
            l->Move(120, 120, 75, 75);
        }
    }
};

TEST_F(Controls, LabelsDrawTurkishTextOnTheirContainerAndSizeThemselves) {
    Labelled form;
    form.Show();
    const platform::TextExtent e = platform::MeasureText(form.OnForm.Font, form.OnForm.Caption);
    // AutoSize gives the measured pixels at 15 twips a pixel: text 200 pixels wide gives 3000. The
    // labels' 120-twip offset likewise lands at pixel 8, where the probes look.
    EXPECT_FLOAT_EQ(form.OnForm.Width(), e.width * 15.0f) << "AutoSize, in the container's twips";
    EXPECT_FLOAT_EQ(form.OnForm.Height(), e.height * 15.0f);
    EXPECT_TRUE(platform::FontCoversText(form.OnForm.Font, form.OnForm.Caption));
    testsupport::OtherClient other;
    const int w = e.width, h = e.height;
    ASSERT_TRUE(PumpUntil([&] { return DarkPixels(other.dpy(), form.hWnd(), 8, 8, w, h) > 20; }));
    ASSERT_TRUE(PumpUntil([&] { return DarkPixels(other.dpy(), form.Box.hWnd(), 8, 8, w, h) > 20; }))
        << "a label inside a picture box is drawn when the box paints";
    // A strip starting four pixels past the text's measured width must have no dark pixels at all.
    EXPECT_EQ(DarkPixels(other.dpy(), form.hWnd(), 8 + w + 4, 8, 40, h), 0) << "nothing right of the text";

    form.OnForm.SetVisible(false);
    // Hiding the label must make its container repaint over where the text was.
    ASSERT_TRUE(PumpUntil([&] { return DarkPixels(other.dpy(), form.hWnd(), 8, 8, w, h) == 0; }))
        << "a hidden label leaves its container";
}

TEST_F(Controls, ALabelSizeGivenAfterLoadingOutlastsItsAutoSize) {
    Labelled form;
    form.Load();
    form.OnForm.SetWidth(900);  // AutoSize has applied by then, whenever the text is measured
    const platform::TextExtent e = platform::MeasureText(form.OnForm.Font, form.OnForm.Caption);
    // The width set after Load stays at 900, while the height keeps its auto-sized value.
    EXPECT_FLOAT_EQ(form.OnForm.Width(), 900);
    EXPECT_FLOAT_EQ(form.OnForm.Height(), e.height * 15.0f);
    form.Unload();
}

}  // namespace
}  // namespace formstest
