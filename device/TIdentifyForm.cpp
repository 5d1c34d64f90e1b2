#include "TIdentifyForm.h"

#include "EError.h"
#include "TSXComm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kIdle = "Port Status:";
const char* const kScanning = "Port Status:   Scanning...";

struct ColumnSpec {
    const char* caption;
    int width;
};

// The port column is wide enough for an RFC 2217 address; the name is also its tip.
constexpr ColumnSpec kColumns[TIdentifyForm::kColumnCount] = {
    {"Port", 190}, {"Device Type", 120}, {"Version", 60}, {"Loopback", 60}, {"Echo", 60}, {"Got Status", 75},
};

QTableWidgetItem* Cell(const std::string& text)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

const char* YesNo(bool flag)
{
    return flag ? "Yes" : "No";
}

} // namespace

TIdentifyForm::TIdentifyForm(QWidget* parent, TDebugPort& port, TClock& c)
    : QDialog(parent), debugPort(port), clock(c)
{
    setWindowTitle("Identify");
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    StatusLabel = new QLabel(kIdle, this);
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);

    PortList = new QTableWidget(0, kColumnCount, this);
    PortList->setShowGrid(true);
    PortList->verticalHeader()->hide();
    PortList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PortList->setSelectionMode(QAbstractItemView::SingleSelection);
    PortList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PortList->horizontalHeader()->setHighlightSections(false);
    PortList->horizontalHeader()->setStretchLastSection(true);
    int tableWidth = 2 * PortList->frameWidth();
    for (int column = 0; column < kColumnCount; ++column) {
        PortList->setHorizontalHeaderItem(column, new QTableWidgetItem(kColumns[column].caption));
        PortList->setColumnWidth(column, kColumns[column].width);
        tableWidth += kColumns[column].width;
    }
    PortList->setFixedSize(tableWidth + 2, 220);

    RefreshButton = new QPushButton("Refresh", this);
    CloseButton = new QPushButton("Close", this);
    CloseButton->setDefault(true);
    RefreshButton->setAutoDefault(false);
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RefreshButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    RefreshTimer = new QTimer(this);
    RefreshTimer->setInterval(kRefreshDelayMs);
    connect(RefreshTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RefreshButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(PortList);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);   // a fixed dialog border
}

void TIdentifyForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TIdentifyForm::hideEvent(QHideEvent* event)
{
    RefreshTimer->stop();
    QDialog::hideEvent(event);
}

void TIdentifyForm::FormShow()
{
    RefreshTimer->start();
}

void TIdentifyForm::RefreshTimerTimer()
{
    RefreshTimer->stop();
    RefreshButtonClick();
}

void TIdentifyForm::RefreshButtonClick()
{
    PortList->setRowCount(0);
    StatusLabel->setText(kScanning);
    repaint();
    try {
        Scan();
    } catch (const EError& error) {
        error.ReportError();
    }
    StatusLabel->setText(kIdle);
}

void TIdentifyForm::SetKnownPorts(std::vector<std::string> ports, const TCommOptions& options)
{
    knownPorts = std::move(ports);
    commOptions = options;
}

void TIdentifyForm::Scan()
{
    TSXComm comm(debugPort, nullptr, clock, commOptions);
    for (const std::string& name : knownPorts) {
        if (name.empty())
            continue;
        comm.TestPort(name);
        const int row = PortList->rowCount();
        PortList->insertRow(row);
        const std::string cells[kColumnCount] = {comm.PortName(), comm.DeviceType(), comm.VersionText(),
                                                 YesNo(comm.LoopbackOk()), YesNo(comm.EchoOk()),
                                                 YesNo(comm.GotStatus())};
        for (int column = 0; column < kColumnCount; ++column)
            PortList->setItem(row, column, Cell(cells[column]));
        PortList->item(row, kPort)->setToolTip(QString::fromStdString(comm.PortName()));
        repaint();
    }
}
