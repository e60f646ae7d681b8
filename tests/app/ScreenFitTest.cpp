// The factor that scales the 1024 x 768 layout to a panel of another size.
#include "app/StationApplication.h"

#include <gtest/gtest.h>

namespace
{

struct Panel {
    QSize screen;
    double factor;
};

// clang-format off
const Panel kPanels[] = {
    {{1024, 768}, 1.0},         // the layout's own size
    {{1280, 1024}, 1.25},       // 5:4, the width decides
    {{1920, 1080}, 1.40625},    // 16:9, the height decides
    {{3840, 2160}, 2.8125},
    {{1366, 768}, 1.0},         // wider only
    {{1280, 800}, 133 / 128.0}, // 800 / 768 is no whole number of 128ths
    {{800, 600}, 1.0},          // smaller: not scaled (below 1 Qt paints controls short)
    {{1024, 600}, 1.0},
    {{}, 1.0},                  // not X: the size is not known
};
// clang-format on

TEST(ScreenFit, OneFactorFillsThePanelWithoutPassingItsEdges)
{
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(testing::Message() << panel.screen.width() << "x" << panel.screen.height());
        const double factor = screenFitFactor(panel.screen);
        EXPECT_DOUBLE_EQ(factor, panel.factor);
        if (panel.screen.width() >= 1024 && panel.screen.height() >= 768) {
            EXPECT_LE(1024 * factor, panel.screen.width());
            EXPECT_LE(768 * factor, panel.screen.height());
            // Within a 128th of filling it one way.
            EXPECT_GT(std::max(1024 * (factor + 1 / 128.0) - panel.screen.width(),
                               768 * (factor + 1 / 128.0) - panel.screen.height()),
                      0.0);
        }
    }
}

} // namespace
