// The main of every GUI test: Qt's offscreen platform unless another is chosen, one
// QApplication for the whole run, and a check that no test leaves a window open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>

namespace {

class NoWindowLeftOver : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        QApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                ADD_FAILURE() << test.name() << " left a window open: " << widget->metaObject()->className() << " "
                              << widget->windowTitle().toStdString();
                widget->close();
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoWindowLeftOver);
    return RUN_ALL_TESTS();
}
