// The search dialog's grid of devices: rows from the device list with their tick states and
// colours, at most three ticked, the details of local and remote devices, Remove with its
// question and Open in Browser; and the open dialog as it looks, against a reviewed picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/modOstrel.h"
#include "mainwindow/tests/RenderCompare.h"
#include "platform/controls/WebPageOpener.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/MsgBox.h"
#include "platform/win/AdvanceAndPump.h"
#include "search/tests/SearchDialogSupport.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using platform::Variant;
using testing::SearchDialogTest;

struct Device {
    const char* ip;
    const char* mac;
    std::int16_t model;
    const char* name;
    bool found;     // Aut
    bool selected;  // Activo
    bool remote;
    std::int32_t port = 80;
};

class SearchGridTest : public SearchDialogTest {
protected:
    void add(const std::vector<Device>& devices) {
        for (const Device& d : devices) {
            AdicionarNovoDispositivo(d.ip, d.mac, d.port, d.remote ? "" : "127.0.0.1", d.remote ? "" : "255.0.0.0",
                                     d.model, d.name, "1.0", !d.remote, d.selected, 0, 0, false, false);
            tDispositivo& entry = gDevices[static_cast<std::size_t>(VerificarSeJaExisteNaLista(d.mac))];
            entry.Aut = d.found;
            entry.Remoto = d.remote;
        }
        dialog.TratarListaDispositivosExistente();
    }
    bool locked(platform::forms::HostedControl& box) {
        return platform::getProperty(box.object(), tessary::textid::Locked).toBool();
    }

    const std::vector<Device> kMixed{
        {"127.0.0.2", "02:4F:53:00:00:02", 10, "Server room", true, false, false},
        {"device.example", "02:4F:53:00:00:03", 15, "Cold store", false, true, true, 8080},
        {"127.0.0.4", "02:4F:53:00:00:04", 33, "Greenhouse", false, true, false},
        {"127.0.0.5", "02:4F:53:00:00:05", 10, "Gone", false, false, false},
        {"127.0.0.6", "02:4F:53:00:00:06", 2, "Lab", true, true, false},
    };
};

TEST_F(SearchGridTest, RowsShowEveryDeviceWithItsState) {
    open();
    add(kMixed);
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "NAO||127.0.0.2|02:4F:53:00:00:02|" + BuscaDescricaoDeDispositivoPorCodigo(10) + "|Server room",
                          "SIM|R|device.example|02:4F:53:00:00:03|" + BuscaDescricaoDeDispositivoPorCodigo(15) + "|Cold store",
                          "INA||127.0.0.4|02:4F:53:00:00:04|" + BuscaDescricaoDeDispositivoPorCodigo(33) + "|Greenhouse",
                          "SIM||127.0.0.6|02:4F:53:00:00:06|" + BuscaDescricaoDeDispositivoPorCodigo(2) + "|Lab"}))
        << "the local device neither selected nor found is dropped";
    EXPECT_EQ(VerificarSeJaExisteNaLista("02:4F:53:00:00:05"), 0);
    EXPECT_EQ(grid().CellBackColor(3, 6), 0xC8D2F8) << "an inactive row is coloured";
    EXPECT_EQ(grid().CellBackColor(1, 6), -1);
    EXPECT_EQ(grid().CellTextFormat(1, 1), 0x40020);
    EXPECT_EQ(grid().CellIcon(2, 1), 1) << "CHECK, the second image";
    EXPECT_EQ(grid().CellIcon(1, 1), 0) << "UNCHECK, the first";
    EXPECT_EQ(grid().CellIcon(3, 1), 2) << "the third image";

    // A second refresh adds nothing that is there.
    dialog.TratarListaDispositivosExistente();
    EXPECT_EQ(grid().RowCount(), 4);
}

TEST_F(SearchGridTest, AtMostThreeDevicesAreTicked) {
    open();
    add(kMixed);
    // Three selected already (the remote, the inactive and the found one).
    clickCell(1, 1);
    EXPECT_EQ(grid().CellText(1, 1), "NAO");
    EXPECT_FALSE(gDevices[1].Activo);
    EXPECT_TRUE(dialog.lblEstado.Visible());
    EXPECT_EQ(dialog.lblEstado.Caption(), "( You can only select 3 devices )");
    EXPECT_EQ(dialog.lblEstado.ForeColor(), 0x0000FFu);

    clickCell(4, 1);  // untick Lab
    EXPECT_EQ(grid().CellText(4, 1), "NAO");
    clickCell(1, 1);
    EXPECT_EQ(grid().CellText(1, 1), "SIM");
    EXPECT_TRUE(gDevices[1].Activo);

    // An inactive row does not change; other cells are never edited.
    clickCell(3, 1);
    EXPECT_EQ(grid().CellText(3, 1), "INA");
    clickCell(1, 6);
    EXPECT_EQ(grid().CellText(1, 6), "Server room");
}

TEST_F(SearchGridTest, TheDetailsOfALocalAndOfARemoteDevice) {
    open();
    add(kMixed);
    // The local device that the last search did not find: red line, boxes locked, no Update.
    clickCell(4, 4);
    EXPECT_TRUE(dialog.FrameDetails(1).Visible());
    EXPECT_FALSE(dialog.FrameDetails(0).Visible());
    EXPECT_EQ(text(dialog.txtDevIP), "127.0.0.6");
    EXPECT_EQ(text(dialog.txtDevName), "Lab");
    EXPECT_EQ(text(dialog.txtDevPort), "80");
    EXPECT_EQ(text(dialog.txtDevIPMask), "255.0.0.0");
    EXPECT_TRUE(dialog.txtDevIPMask.Visible());
    EXPECT_EQ(dialog.txtDevIP.Width(), 1935);
    EXPECT_FALSE(dialog.cmdUpdate.Enabled());
    EXPECT_TRUE(locked(dialog.txtDevIP));
    EXPECT_EQ(dialog.lblEstado.Caption(),
              "( UDP search failed to this device, check if it's connected or try again the UDP search )");

    // The remote device: name, a wide address box and the port, all locked.
    clickCell(2, 4);
    EXPECT_EQ(text(dialog.txtDevIP), "device.example");
    EXPECT_EQ(dialog.txtDevIP.Width(), 5815);
    EXPECT_FALSE(dialog.txtDevIPMask.Visible());
    EXPECT_FALSE(dialog.lblGateway.Visible());
    EXPECT_EQ(dialog.txtDevPort.Top(), 990);
    EXPECT_EQ(dialog.lblPort.Top(), 1005);
    EXPECT_TRUE(locked(dialog.txtDevName));
    EXPECT_FALSE(dialog.cmdUpdate.Enabled());
    EXPECT_FALSE(dialog.lblEstado.Visible());

    // Open in Browser: the device's page on its port.
    platform::clearRecordedWebPages();
    const RECT b = dialog.cmdOpenInBrowser.pixelRect();
    driver::click(dialog.FrameDetails(1).hWnd(), POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    EXPECT_EQ(platform::recordedWebPages(), std::vector<std::string>{"http://device.example:8080"});
}

TEST_F(SearchGridTest, RemoveAsksFirst) {
    open();
    add(kMixed);
    clickCell(2, 4);
    const RECT b = dialog.cmdRemove.pixelRect();
    const POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    {
        platform::forms::MsgBoxHook no({platform::forms::vbNo});
        driver::click(dialog.FrameDetails(1).hWnd(), middle);
        ASSERT_EQ(no.calls().size(), 1u);
        EXPECT_EQ(no.calls()[0].prompt, "Do you want to remove the device?");
    }
    EXPECT_EQ(grid().RowCount(), 4);
    EXPECT_NE(VerificarSeJaExisteNaLista("02:4F:53:00:00:03"), 0);

    platform::forms::MsgBoxHook yes({platform::forms::vbYes});
    driver::click(dialog.FrameDetails(1).hWnd(), middle);
    EXPECT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(VerificarSeJaExisteNaLista("02:4F:53:00:00:03"), 0);
    EXPECT_TRUE(dialog.FrameDetails(0).Visible()) << "the logo frame again";
}

// The details frame's caption is a label laid over the frame's top line to hide it, partly
// above the frame's inside: what shows of it in the dialog are the letters of the label drawn
// on its own, with no line through them.
TEST_F(SearchGridTest, TheDetailsCaptionLiesWholeOverItsFramesLine) {
    open();
    add(kMixed);
    clickCell(1, 4);
    platform::pumpUntilPainted();
    platform::forms::Frame& frame = dialog.FrameDetails(1);
    ASSERT_TRUE(frame.Visible());
    auto* caption = dynamic_cast<platform::forms::Label*>(frame.findControl("lblDetalhes"));
    ASSERT_NE(caption, nullptr);
    const driver::WindowPicture shot = driver::renderWindow(dialog.hWnd());

    // The same label alone on a white form, at the form's top-left corner.
    platform::forms::registerDesign("frmCaptionAlone", R"({"Properties": {"BorderStyle": 0,
        "BackColor": 16777215, "Left": 0, "Top": 0, "Width": 3000, "Height": 600}})");
    struct CaptionAlone : platform::forms::Form {
        CaptionAlone() : Form("frmCaptionAlone") {}
        platform::forms::Label lblAlone{*this, "lblAlone"};
    } alone;
    alone.Load();
    alone.lblAlone.copyPropertiesFrom(*caption);
    alone.lblAlone.Move(0, 0);
    alone.Show();
    platform::pumpUntilPainted();
    const driver::WindowPicture own = driver::renderWindow(alone.hWnd());
    alone.Unload();
    platform::forms::unregisterDesign("frmCaptionAlone");

    const RECT f = frame.pixelRect();     // in the dialog
    const RECT l = caption->pixelRect();  // in the frame, its top above the frame's inside
    ASSERT_LT(l.top, 0);
    int ink = 0, differing = 0;
    for (int y = 0; y < l.bottom; ++y)
        for (int x = l.left; x < l.right; ++x) {
            const COLORREF alonePixel = own.at(x - l.left, y - l.top);
            ink += alonePixel != RGB(255, 255, 255);
            differing += shot.at(f.left + x, f.top + y) != alonePixel;
        }
    EXPECT_GT(ink, 50) << "the caption's letters show";
    EXPECT_EQ(differing, 0) << "pixels of the caption differ from the label's own";

    // The frame's line runs on beside the caption, at a row the caption covers.
    int lineRow = -1;
    for (int y = 0; y < l.bottom && lineRow < 0; ++y)
        if (shot.at(f.left + l.right + 4, f.top + y) != RGB(255, 255, 255)) lineRow = y;
    EXPECT_GE(lineRow, 0) << "no frame line beside the caption";
}

TEST_F(SearchGridTest, TheOpenDialogLooksAsReviewed) {
    open();
    add(kMixed);
    clickCell(1, 4);
    testing::expectLooksAsReviewed(driver::renderWindow(dialog.hWnd()),
                                   std::string(LANTRIX_TEST_DATA) + "/frmPesquisaDispositivos.png");
}

}  // namespace
}  // namespace lantrix
