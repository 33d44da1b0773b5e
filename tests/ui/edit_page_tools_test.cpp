// The buffer tools from the Edit page, in the whole program on the simulated programmer: the Sum, Fill
// and Block buttons and the Copy page's Save step open the tools' dialogs, and the editor shows its block
// again as the tool left the image.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "buffer/byte_sum.h"
#include "buffer/chunk_series.h"
#include "tests/ui/operator_fixture.h"
#include "ui/block_dialog.h"
#include "ui/dump_edit.h"
#include "ui/fill_data_dialog.h"
#include "ui/get_sum_dialog.h"
#include "ui/qt_services.h"
#include "ui/save_dialog.h"

namespace {

constexpr uint64_t kBlock = 0x20000;  // K9F1G08U0E: 2048-byte pages, 64 pages a block, no spare data

std::vector<uint8_t> ImageBytes(uint64_t address, uint64_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_TRUE(ChunkSeries(kImagePrefix, ChunkLayout{kBlock, 0x2000, 1024}).Read(address, bytes));
    return bytes;
}

std::vector<uint8_t> ReadBytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

AddressRangeTexts Range(uint64_t start, uint64_t end) {
    return {IntToHex10(start), IntToHex10(end), IntToHex10(start / 2), IntToHex10(end / 2)};
}

using EditPageToolsTest = OperatorTest;

TEST_F(EditPageToolsTest, SumFillBlockAndSaveFromTheEditPage) {
    Application application;
    application.Show();
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    const std::vector<uint8_t> data = RandomBytes(4 * kBlock, 8);
    ChooseAndLoad(application, choices, data);
    TMainForm& form = application.MainForm();
    TMainEdit* editor = form.MainEdit;
    ASSERT_NE(editor, nullptr);
    Press(form.Panel9);  // the Edit page
    ASSERT_TRUE(editor->isVisible());

    std::function<void(QDialog&)> answer;
    SetModalRunner([&answer](QDialog& dialog) {
        dialog.show();
        answer(dialog);
        dialog.hide();
        return dialog.result();
    });
    const auto lastMessage = [this] { return messages.shown.empty() ? std::string() : messages.shown.back().text; };

    // Sum over the "IC" range: the four blocks loaded.
    answer = [&](QDialog& dialog) {
        ASSERT_EQ(&dialog, &application.SumTool());
        application.SumTool().GetSumBtn->click();
    };
    Press(form.CheckSumBtn);
    const std::string sum = SumText(SumBytes(data));
    EXPECT_EQ(lastMessage(), sum);
    EXPECT_EQ(form.SumEdit->text().toStdString(), sum);
    EXPECT_EQ(editor->CheckSumLabel->text().toStdString(), "Check Sum : " + sum + "H");
    EXPECT_EQ(editor->SumSaddLabel->text(), "Range :0000000000~000007FFFF");

    // Fill 0..F with "All Bit 0": the editor shows the zeros, the sum of the range follows.
    answer = [&](QDialog& dialog) {
        ASSERT_EQ(&dialog, &application.FillTool());
        application.FillTool().SetPattern(1);
        application.FillTool().FillRange(Range(0, 0xF));
        application.FillTool().FillBtn->click();
    };
    Press(form.FillBtn);
    EXPECT_EQ(ImageBytes(0, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(editor->Model.Buffer().Bytes()[0], 0);
    EXPECT_EQ(lastMessage(), "00000000");
    EXPECT_EQ(form.SumEdit->text(), "00000000");

    // Copy 0..F to 20: the editor shows the copy.
    answer = [&](QDialog& dialog) {
        ASSERT_EQ(&dialog, &application.BlockTool());
        application.BlockTool().FillRange(Range(0, 0xF));
        application.BlockTool().DistSAdd8->setText("20");
        application.BlockTool().GetSumBtn->click();
    };
    Press(form.BlockBtn);
    EXPECT_EQ(ImageBytes(0x20, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(editor->Model.Buffer().Bytes()[0x2F], 0);
    EXPECT_EQ(editor->Model.Buffer().Bytes()[0x30], data[0x30]);

    // The Copy page's Save step: the four blocks as binary.
    const auto saved = dir / "saved.bin";
    answer = [&](QDialog& dialog) {
        auto* save = dynamic_cast<TLoadSaveDlg*>(&dialog);
        ASSERT_NE(save, nullptr);
        save->NameEdit->setCurrentText(QString::fromStdString(saved.string()));
        save->BitBtn2->click();
    };
    Press(form.xBtn);
    form.save_h->Show();
    Press(form.Panel8);
    EXPECT_EQ(ReadBytesOf(saved), ImageBytes(0, 4 * kBlock));
}

// The operator looks at Save, goes to Erase, whose step fails with a box (the programmer is gone), answers
// the box with a click and clicks Save once: the Save File dialog opens. The mouse moves as a person's,
// straight from button to button.
TEST_F(EditPageToolsTest, OneClickOnSaveAfterABoxOpensTheSaveDialog) {
    Application application;
    application.Show();
    TMainForm& form = application.MainForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    OperatorChoices choices{"SAMSUNG", "K9F1G08U0E", dir / "image.bin", FileFormat::Binary, 0};
    SimProgrammer* sim = ChooseAndLoad(application, choices, RandomBytes(2 * kBlock, 5));
    ASSERT_NE(sim, nullptr);
    QtMessageService boxes;
    SetMessageService(&boxes);
    std::vector<std::string> shown;
    SetModalRunner([&shown](QDialog& dialog) {
        dialog.show();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shown.push_back("box");
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (qobject_cast<TLoadSaveDlg*>(&dialog)) {
            shown.push_back("Save File");
            dialog.reject();
        }
        dialog.hide();
        return dialog.result();
    });
    auto moveOnto = [](QWidget* button) { QTest::mouseMove(button, button->rect().center()); };
    auto click = [&](QWidget* button) {
        moveOnto(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    moveOnto(form.Panel8);
    sim->Unplug();
    click(form.CopyEraseBtn);
    ASSERT_EQ(shown, std::vector<std::string>{"box"});

    click(form.Panel8);
    SetMessageService(&messages);
    EXPECT_EQ(shown, (std::vector<std::string>{"box", "Save File"}));
}

}  // namespace
