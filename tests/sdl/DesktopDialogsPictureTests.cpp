// The desktop's dialogs drawn for real (SDL's software renderer into a picture, with the fonts
// the window uses), in the cases that went wrong: the share window's tall text field, a push
// message longer than the window, and the feedback alert's three buttons. Each picture is
// written into this build folder (dialog-*.png), to be looked at; the checks read its pixels.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/FastPng.h"
#include "platform/sdl/AlertLayout.h"
#include "platform/sdl/DesktopDialogs.h"

namespace {

using platform::Bounds;
using platform::sdl::AlertLayout;

struct WindowCase {
    int width, height;
};
const WindowCase kWindows[] = {{1280, 800}, {854, 480}};

class Picture {
public:
    Picture(int w, int h)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)),
          renderer(SDL_CreateSoftwareRenderer(surface)), letterbox(platform::render::Letterbox::fit({double(w), double(h)}, w, h)) {}
    ~Picture() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    void draw(platform::sdl::DesktopDialogs& dialogs, const std::string& name) {
        SDL_SetRenderDrawColor(renderer, 120, 200, 220, 255); // the app below
        SDL_RenderClear(renderer);
        dialogs.draw(renderer, letterbox);
        SDL_RenderPresent(renderer);
        const std::string file = std::string(LUMETTA_SCREENSHOT_DIR) + "/dialog-" + name + "-" +
                                 std::to_string(surface->w) + "x" + std::to_string(surface->h) + ".png";
        EXPECT_TRUE(platform::render::writeFastPng(surface, file)) << file;
    }

    SDL_Color at(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The columns, or the rows, of a rectangle that hold a pixel passing the test.
    enum class Along { Columns, Rows };
    std::vector<int> linesWith(const SDL_Rect& r, Along along, const std::function<bool(SDL_Color)>& test) const {
        const int x0 = std::max(0, r.x), x1 = std::min(surface->w, r.x + r.w);
        const int y0 = std::max(0, r.y), y1 = std::min(surface->h, r.y + r.h);
        const bool columns = along == Along::Columns;
        std::vector<int> lines;
        for (int a = columns ? x0 : y0; a < (columns ? x1 : y1); ++a)
            for (int b = columns ? y0 : x0; b < (columns ? y1 : x1); ++b)
                if (test(columns ? at(a, b) : at(b, a))) {
                    lines.push_back(a);
                    break;
                }
        return lines;
    }
    std::vector<int> rowsWith(const SDL_Rect& r, const std::function<bool(SDL_Color)>& test) const {
        return linesWith(r, Along::Rows, test);
    }
    std::vector<int> columnsWith(const SDL_Rect& r, const std::function<bool(SDL_Color)>& test) const {
        return linesWith(r, Along::Columns, test);
    }

    SDL_Surface* surface;
    SDL_Renderer* renderer;
    platform::render::Letterbox letterbox;
};

bool dark(SDL_Color c) { return c.r < 90 && c.g < 90 && c.b < 90; }
bool buttonBlue(SDL_Color c) { return c.b > 150 && c.r < 120 && c.b > c.r + 60; }

bool inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

class DesktopDialogsPicture : public ::testing::TestWithParam<WindowCase> {
protected:
    DesktopDialogsPicture() : runtime({double(GetParam().width), double(GetParam().height)}) {}
    platform::Runtime runtime;
    platform::Console console;
    platform::render::SdlGraphics graphics;
    platform::sdl::DesktopDialogs dialogs{runtime, console, graphics};
    Picture picture{GetParam().width, GetParam().height};
};

TEST_P(DesktopDialogsPicture, TheShareFieldShowsItsLineAtAReadableSizeAndFollowsTheCaret) {
    const double cx = GetParam().width / 2.0, cy = GetParam().height / 2.0;
    const Bounds field{cx - 199, cy - 120, cx + 199, cy + 113}; // the share window's text area
    auto textField = dialogs.newTextField(field);
    const std::string start = "Смотрю мультик «Фиолетовый чих» ";
    dialogs.textInput(start.c_str());
    for (int i = 0; i < 6; ++i) dialogs.textInput("про вирусов и лабораторию, ");
    dialogs.textInput("конец");
    picture.draw(dialogs, "share-field-end");

    const SDL_Rect box{int(field.xMin) + 2, int(field.yMin) + 2, int(field.width()) - 4, int(field.height()) - 4};
    const auto rows = picture.rowsWith(box, dark);
    ASSERT_FALSE(rows.empty());
    const int lineHeight = rows.back() - rows.front() + 1;
    EXPECT_LE(lineHeight, 40 * AlertLayout::unit(GetParam().width, GetParam().height)) << "no bigger than a line of text";
    EXPECT_GE(lineHeight, 10);
    EXPECT_LT(rows.back(), box.y + box.h / 2) << "the line sits at the top of the area";
    // The caret at the end of the line is in sight, at the field's right end.
    const auto caretColumn = [&] {
        for (int x = box.x + box.w - 1; x >= box.x; --x)
            if (dark(picture.at(x, rows.front() + lineHeight / 2))) return x;
        return -1;
    };
    EXPECT_GT(caretColumn(), box.x + box.w * 3 / 4);

    // Home takes the caret, and the line with it, back to the start; typing goes in there.
    dialogs.keyDown(SDLK_HOME, 0);
    dialogs.textInput("Я: ");
    picture.draw(dialogs, "share-field-start");
    EXPECT_EQ(textField->text().rfind("Я: Смотрю", 0), 0u);
    const auto startRows = picture.rowsWith({box.x, box.y, box.w / 8, box.h}, dark);
    EXPECT_FALSE(startRows.empty()) << "the line's start is in sight";
    // Backspace and Delete take whole letters.
    dialogs.keyDown(SDLK_BACKSPACE, 0);
    dialogs.keyDown(SDLK_DELETE, 0);
    EXPECT_EQ(textField->text().rfind("Я:мотрю", 0), 0u);
}

TEST_P(DesktopDialogsPicture, AMessageTallerThanTheWindowScrollsBetweenItsTitleAndItsButton) {
    std::string message;
    for (int i = 1; i <= 40; ++i) message += "Строка " + std::to_string(i) + " длинного сообщения из центра уведомлений. ";
    message += "КОНЕЦ";
    std::optional<platform::AlertAnswer> answer;
    dialogs.showAlert("Внимание!", message, {"OK"}, [&](const platform::AlertAnswer& a) { answer = a; });
    picture.draw(dialogs, "long-message-top");

    const auto layout = dialogs.openAlertLayout(picture.letterbox);
    ASSERT_TRUE(layout);
    const SDL_Rect window{0, 0, GetParam().width, GetParam().height};
    EXPECT_TRUE(inside(layout->panel, window));
    EXPECT_TRUE(inside(layout->title, window));
    ASSERT_EQ(layout->buttons.size(), 1u);
    EXPECT_TRUE(inside(layout->buttons[0], window));
    EXPECT_GT(layout->messageScrollMax, 0);
    EXPECT_FALSE(picture.rowsWith(layout->title, dark).empty()) << "the title is drawn";
    EXPECT_FALSE(picture.rowsWith(layout->buttons[0], buttonBlue).empty()) << "the button's label is drawn";

    // Scrolled to its end and back by the keys and the wheel; nothing is drawn past the button.
    const auto messageRows = [&] { return picture.rowsWith(layout->message, [](SDL_Color c) { return c.r < 120 && c.g < 120; }); };
    const auto top = messageRows();
    for (int i = 0; i < 100; ++i) dialogs.keyDown(SDLK_PAGEDOWN, 0);
    picture.draw(dialogs, "long-message-end");
    EXPECT_NE(messageRows(), top);
    EXPECT_FALSE(picture.rowsWith(layout->buttons[0], buttonBlue).empty());
    for (int i = 0; i < 200; ++i) dialogs.mouseWheel(1);
    picture.draw(dialogs, "long-message-top-again");
    EXPECT_EQ(messageRows(), top);

    // Its button answers a click, as ever.
    const SDL_Rect& ok = layout->buttons[0];
    dialogs.mouseDown(ok.x + ok.w / 2, ok.y + ok.h / 2, picture.letterbox);
    dialogs.mouseUp(ok.x + ok.w / 2, ok.y + ok.h / 2, picture.letterbox);
    runtime.frame(100);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->buttonIndex, 1);
}

TEST_P(DesktopDialogsPicture, TheButtonsOfAnAlertShareOneSizeAndALongLabelWraps) {
    dialogs.showAlert("Оценка и отзыв", "Понравилось приложение? Оцени его или напиши нам.",
                      {"Оценить", "Сообщить о проблеме", "Отмена"}, {});
    picture.draw(dialogs, "feedback");
    const auto layout = dialogs.openAlertLayout(picture.letterbox);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->buttons.size(), 3u);
    // Each label is as wide as its text (its longest line) at the one size of the alert's
    // buttons: none is set smaller to fit, and the long one takes two lines instead.
    const int size = static_cast<int>(std::lround(24 * AlertLayout::unit(GetParam().width, GetParam().height)));
    TTF_Font* font = graphics.font("Rotonda Bold", size);
    const auto widthAtOneSize = [&](const char* text) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, text, &w, &h);
        return w;
    };
    const char* const longestLines[] = {"Оценить", "Сообщить о", "Отмена"};
    for (std::size_t i = 0; i < 3; ++i) {
        const SDL_Rect& b = layout->buttons[i];
        EXPECT_EQ(b.h, layout->buttons[0].h);
        const auto columns = picture.columnsWith(b, buttonBlue);
        ASSERT_FALSE(columns.empty());
        EXPECT_NEAR(columns.back() - columns.front() + 1, widthAtOneSize(longestLines[i]), 4) << longestLines[i];
    }
    const auto rows = [&](std::size_t i) {
        const auto r = picture.rowsWith(layout->buttons[i], buttonBlue);
        return r.empty() ? 0 : r.back() - r.front() + 1;
    };
    EXPECT_GT(rows(1), TTF_FontHeight(font) * 3 / 2) << "two lines";
    // Every label stays inside its button: nothing blue touches a button's side.
    for (const SDL_Rect& b : layout->buttons)
        for (int y = b.y; y < b.y + b.h; ++y) {
            EXPECT_FALSE(buttonBlue(picture.at(b.x + 1, y)));
            EXPECT_FALSE(buttonBlue(picture.at(b.x + b.w - 2, y)));
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopDialogsPicture, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return "w" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
