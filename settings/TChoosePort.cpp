/*
 * Edits the list of known port names. Each show refills the rows from Options.ValidPorts. The user
 * can add the trimmed typed name, delete the selected row, or let Auto replace every row with the
 * ports found on the machine. Whether Add and Delete are enabled is recomputed whenever the
 * selection or the typed text changes. OK only accepts; the caller reads Ports() afterwards, and
 * the options themselves are not changed here.
 */
#include "TChoosePort.h"

#include "OptionsStore.h"
#include "tOptions.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TChoosePort::TChoosePort(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Edit Port List");

    PortList = new QListWidget(this);
    PortList->setSelectionMode(QAbstractItemView::SingleSelection);
    PortName = new QLineEdit(this);
    PortName->setPlaceholderText("/dev/ttyUSB0");
    AddButton = new QPushButton("Add", this);
    DeleteButton = new QPushButton("Delete", this);
    AutoButton = new QPushButton("Auto", this);
    OkButton = new QPushButton("OK", this);
    CancelButton = new QPushButton("Cancel", this);
    for (QPushButton* b : {AddButton, DeleteButton, AutoButton, CancelButton})
        b->setAutoDefault(false);
    OkButton->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Known ports:", this), 0, 0);
    grid->addWidget(PortList, 1, 0, 4, 1);
    grid->addWidget(AddButton, 1, 1);
    grid->addWidget(DeleteButton, 2, 1);
    grid->addWidget(AutoButton, 3, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Port", this));
    nameRow->addWidget(PortName);
    grid->addLayout(nameRow, 5, 0, 1, 2);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(OkButton);
    closeRow->addWidget(CancelButton);
    grid->addLayout(closeRow, 6, 0, 1, 2);
    // Wide enough that a remote port's whole address shows.
    const int addressWidth = fontMetrics().horizontalAdvance("rfc2217://192.168.100.100:65535") + 24;
    PortList->setMinimumWidth(addressWidth);
    PortName->setMinimumWidth(addressWidth);
    // Takes the width from the size hint after the minimum widths are set, so the address-wide
    // fields fit; only the height is fixed.
    resize(sizeHint().width(), 240);

    connect(PortList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(PortName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(AutoButton, &QPushButton::clicked, this, [this] { AutoClick(); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the rows in list order, as they are shown.
QStringList TChoosePort::Ports() const
{
    QStringList ports;
    for (int i = 0; i < PortList->count(); ++i)
        ports << PortList->item(i)->text();
    return ports;
}

void TChoosePort::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TChoosePort::FormShow()
{
    PortList->clear();
    // The rows are refilled on every show, so rows left over from a cancelled showing do not
    // survive.
    for (const std::string& port : Options.ValidPorts)
        PortList->addItem(QString::fromStdString(port));
    UpdateButtons();
}

void TChoosePort::UpdateButtons()
{
    DeleteButton->setEnabled(!PortList->selectedItems().isEmpty());
    // A name of blanks only would be a row that names no port; a name twice, a port
    // searched twice.
    const QString name = PortName->text().trimmed();
    AddButton->setEnabled(!name.isEmpty() && !Ports().contains(name));
}

void TChoosePort::AddClick()
{
    const QString name = PortName->text().trimmed();
    // Repeats the checks from UpdateButtons. Calling UpdateButtons afterwards disables Add,
    // because the name just added is now in the list.
    if (!name.isEmpty() && !Ports().contains(name))
        PortList->addItem(name);
    UpdateButtons();
}

void TChoosePort::DeleteClick()
{
    const auto selected = PortList->selectedItems();
    // With single selection, the first selected row is the only one.
    if (!selected.isEmpty())
        delete PortList->takeItem(PortList->row(selected.first()));
}

void TChoosePort::AutoClick()
{
    // Replaces every row, including names typed earlier. The new list holds at most kMaxValidPorts
    // names, with "sim" among them.
    PortList->clear();
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    for (const std::string& port : ports)
        PortList->addItem(QString::fromStdString(port));
}
