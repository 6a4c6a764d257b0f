// The viewer's frames and its texture load, each measured beside a bare reference drawn in the same run
// on the same renderer:
//   quick redraw (replay of list 1 and swap)  vs  one full-screen quad with the same texture and swap;
//   full repaint (rebuilding the sphere)       vs  the quick redraw;
//   LoadGLTextures                             vs  decoding the same JPEG alone.
// Run under an X server with OpenGL: DISPLAY=:N bench/bench_viewer
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "assets/assets.h"
#include "bench/bench_window.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/gl.h"
#include "platform/messages.h"
#include "platform/pictures.h"
#include "viewer/Form1.h"

namespace {

// Every frame ends with the server having taken it, so that both sides of a comparison pay for the same.
void FrameDone() {
    glFinish();
    XSync(platform::Dpy(), False);
}

void RestoreView() {
    Form1().otoc();
    Form1().Pohled();
    Form1().Picture1_Paint();
    FrameDone();
}

void QuickRedraw(benchmark::State& state) {
    RestoreView();
    for (auto _ : state) {
        Form1().View.Yaw += 0.5f;
        Form1().ReplayScene();
        FrameDone();
    }
    Form1().View.Yaw = 0;
    RestoreView();
}

// The least a frame of the panorama can cost: clear, one textured quad over the whole surface, swap.
void TexturedQuadReference(benchmark::State& state) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const platform::HDC dc = Form1().Picture1.hDC();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);
        glColor3f(1, 1, 1);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(1, -1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(1, 1, 0);
        glTexCoord2f(0, 1);
        glVertex3f(-1, 1, 0);
        glEnd();
        platform::SwapBuffers(dc);
        FrameDone();
    }
    RestoreView();
}

void FullRepaint(benchmark::State& state) {
    RestoreView();
    for (auto _ : state) {
        Form1().Picture1_Paint();
        FrameDone();
    }
}

// The whole call as the program makes it: a window whose pictures are not decoded yet.
void LoadTextures(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Form1Window>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->LoadGLTextures());
        glFinish();
        state.PauseTiming();
        const GLuint name = static_cast<GLuint>(fresh->View.TextureNames[0]);
        glDeleteTextures(1, &name);
        fresh.reset();
        state.ResumeTiming();
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Form1().View.TextureNames[0]));
}

// The same with the picture already decoded: the file round trip and the upload alone. The load takes
// the decoded picture's memory for the rows it reads back, so every round decodes it first, untimed.
void LoadTexturesPictureDecoded(benchmark::State& state) {
    std::vector<GLuint> made;
    for (auto _ : state) {
        state.PauseTiming();
        Form1().Foto_Buyuk.Picture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Form1().LoadGLTextures());
        glFinish();
        state.PauseTiming();
        made.push_back(static_cast<GLuint>(Form1().View.TextureNames[0]));
        if (made.size() > 1) {
            glDeleteTextures(1, &made.front());
            made.erase(made.begin());
        }
        state.ResumeTiming();
    }
    Form1().Foto_Orta_Mesaj.SetVisible(false);
}

void DecodeJpegReference(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::LoadPicture(assets::PanoramaLarge()));
}

BENCHMARK(QuickRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TexturedQuadReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadTexturesPictureDecoded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeJpegReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The viewer with nothing but the benchmarks drawing.
bool ShowViewer() {
    if (!bench::ShowViewer()) return false;
    Form1Window& form = Form1();
    // Warm the renderer (its threads and compiled state) so that the first benchmark does not pay for it.
    for (int i = 0; i < 50; ++i) {
        form.Picture1_Paint();
        form.ReplayScene();
        FrameDone();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!ShowViewer()) {
        std::fprintf(stderr, "bench_viewer: needs an X server with OpenGL (DISPLAY)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::RemovePrefix();
    return 0;
}
