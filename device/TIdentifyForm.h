// TIdentifyForm: the Identify dialog. Lists what each known port shows: its name, the
// device type and version a module gave, and whether the loopback, the echo of the
// debug request and a status answer were seen.
//
// The scan starts once, 200 ms after the dialog is shown (so the dialog is painted
// first), and again on Refresh. It runs on the UI thread and blocks it for its whole
// length: up to about a second per port (two detections of 400 ms loopback and the
// waits of a reset), longer for a module that answers slowly. Rows appear one by one as
// ports are done. A scan uses the main window's port component and leaves it closed,
// with the last tested port selected. Closing the dialog before the timer fires cancels
// the scan. Errors of a scan are reported in the status list, never thrown. The known
// ports, and how the scan traces, are its owner's to set before it is shown.
#pragma once

#include "TClock.h"
#include "TSXComm.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class TDebugPort;

class TIdentifyForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshDelayMs = 200;
    enum Column { kPort, kDeviceType, kVersion, kLoopback, kEcho, kGotStatus, kColumnCount };

    TIdentifyForm(QWidget* parent, TDebugPort& port, TClock& clock = SystemClock());

    QLabel* StatusLabel;
    QTableWidget* PortList;
    QPushButton* RefreshButton;
    QPushButton* CloseButton;
    QTimer* RefreshTimer;

    void RefreshButtonClick();
    // The ports to scan, in their order, and the options of the scan's connection.
    void SetKnownPorts(std::vector<std::string> ports, const TCommOptions& options);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void RefreshTimerTimer();
    void Scan();

    TDebugPort& debugPort;
    TClock& clock;
    std::vector<std::string> knownPorts;
    TCommOptions commOptions;
};
