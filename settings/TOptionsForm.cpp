/*
 * The global options dialog, with Compiler, Debugger and Editor tabs. Each show copies Options
 * into the widgets through FillFields. OK checks debugComLevel, writes every field back into
 * Options and calls SaveOptions. Default refills the widgets with computed defaults without
 * touching Options, and Cancel discards all edits. The port combo always begins with an AUTO row,
 * which stands for an empty DebugPort. noLoopbackPorts is a working copy of the per-port loopback
 * flags and follows the checkbox while the dialog is open. fontChosen and fontFilled keep the
 * stored font name unless the user picks another font.
 */
#include "TOptionsForm.h"

#include "InstallDir.h"
#include "OptionsStore.h"
#include "PortList.h"
#include "TChoosePath.h"
#include "TChoosePort.h"
#include "tOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kPortHint = "COM port the debug cable is connected to.";
// Row 0 of the port combo. Choosing it saves an empty DebugPort.
const char* const kAutoRow = "AUTO";

QToolButton* BrowseButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText("...");
    // If neither theme icon exists the icon is empty; the text-only style shows "..." either way.
    button->setIcon(QIcon::fromTheme("document-open-folder", QIcon::fromTheme("folder-open")));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The label spans both columns, above the edit field and its browse button.
QGroupBox* PathGroup(QWidget* parent, const char* title, QLabel* label, QLineEdit* edit,
                     QToolButton* browse)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(group);
    label->setWordWrap(true);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(edit, 1, 0);
    layout->addWidget(browse, 1, 1);
    return group;
}

} // namespace

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Global Options");
    // Kept as a replaceable function; FormShow reads the Ctrl key through it.
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };

    Pages = new QTabWidget(this);
    Pages->addTab(CompilerPage(), "Compiler");
    Pages->addTab(DebuggerPage(), "Debugger");
    Pages->addTab(EditorPage(), "Editor");

    DefaultButton = new QPushButton("Default", this);
    DefaultButton->setToolTip("Reset all options to default values");
    CancelButton = new QPushButton("Cancel", this);
    OkButton = new QPushButton("OK", this);
    DefaultButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    OkButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DefaultButton);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    resize(420, 400);

    // The dialog closes only when OkClick succeeds, so an invalid debugComLevel keeps it open for
    // correction.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (OkClick())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DefaultButton, &QPushButton::clicked, this, [this] { DefaultClick(); });
    // Auto, ClasspathBrowse, CompilerBrowse and EditorFont are created by the page builders above,
    // so these connections must come after the addTab calls.
    connect(Auto, &QPushButton::clicked, this, [this] { AutoClick(); });
    connect(ClasspathBrowse, &QToolButton::clicked, this, [this] { ClasspathBrowseClick(); });
    connect(CompilerBrowse, &QToolButton::clicked, this, [this] { CompilerBrowseClick(); });
    // This also fires when FillFields sets the font, which is why FillFields clears fontChosen at
    // its end.
    connect(EditorFont, &QFontComboBox::currentFontChanged, this, [this] { fontChosen = true; });
}

QWidget* TOptionsForm::CompilerPage()
{
    auto* page = new QWidget(this);
    Classpath = new QLineEdit(page);
    ClasspathBrowse = BrowseButton(page);
    CompilerPath = new QLineEdit(page);
    CompilerBrowse = BrowseButton(page);
    auto* layout = new QVBoxLayout(page);
    CompilerText = new QLabel(page);
    layout->addWidget(PathGroup(page, "Classpath",
                                new QLabel("Enter the path to the root of the Java class library.", page),
                                Classpath, ClasspathBrowse));
    layout->addWidget(PathGroup(page, "Java Compiler", CompilerText, CompilerPath, CompilerBrowse));
    // The label follows the typed path. Example: "/usr/bin/jikes" gives "the Jikes compiler", and
    // an empty path gives "the Java compiler".
    connect(CompilerPath, &QLineEdit::textChanged, this, [this](const QString& path) {
        CompilerText->setText(QString("Enter the path of the %1 compiler.").arg(CompilerName(path)));
    });
    layout->addStretch();
    return page;
}

QWidget* TOptionsForm::DebuggerPage()
{
    auto* page = new QWidget(this);
    SerialPort = new QComboBox(page);
    SerialPort->setEditable(false);
    SerialPort->setMaxVisibleItems(10);
    SerialPort->setToolTip(kPortHint);
    SerialPort->setMinimumContentsLength(16);
    Auto = new QPushButton("...", page);
    Auto->setAutoDefault(false);
    Auto->setMaximumWidth(32);

    VOKDebug = new QGroupBox("VOK Debugging", page);
    auto* flags = new QGridLayout(VOKDebug);
    // The pointer and name arrays are parallel; both must keep the same order and length.
    QCheckBox** boxes[] = {&debugLinker, &debugLineTranslate, &debugStepping, &debugClassLoader,
                           &debugDataView, &debugVOKFile, &debugIgnoreEchoes,
                           &debugZeroStackOffset, &debugLMNative, &debugJVM2};
    const char* names[] = {"debugLinker", "debugLineTranslate", "debugStepping",
                           "debugClassLoader", "debugDataView", "debugVOKFile",
                           "debugIgnoreEchoes", "debugZeroStackOffset", "debugLMNative",
                           "debugJVM2"};
    int i = 0;
    for (QCheckBox** box : boxes) {
        *box = new QCheckBox(names[i], VOKDebug);
        // i / 2 and i % 2 lay the ten boxes out in two columns over rows 0 to 4, leaving row 5 for
        // SingleStep and the level field.
        flags->addWidget(*box, i / 2, i % 2);
        ++i;
    }
    SingleStep = new QCheckBox("Step single bytecode", VOKDebug);
    flags->addWidget(SingleStep, 5, 0);
    debugComLevel = new QLineEdit(VOKDebug);
    debugComLevel->setMaximumWidth(60);
    auto* level = new QHBoxLayout;
    level->addWidget(new QLabel("debugComLevel", VOKDebug));
    level->addWidget(debugComLevel);
    level->addStretch();
    flags->addLayout(level, 5, 1);

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel("Serial Port", page));
    portRow->addWidget(SerialPort, 1);
    portRow->addWidget(Auto);
    NoLoopback = new QCheckBox("No RTS-DSR loopback or DTR reset on this port", page);
    NoLoopback->setToolTip("For a pty, a virtual port or an adapter without those wires: the module is "
                           "found without the loopback test and reset by its reset button");
    // This fires on programmatic index changes too (clear, setCurrentIndex, AutoClick), which
    // keeps the loopback checkbox matched to the shown port.
    connect(SerialPort, &QComboBox::currentIndexChanged, this, [this] { SerialPortChange(); });
    connect(NoLoopback, &QCheckBox::toggled, this, [this](bool on) {
        const std::string port = SerialPort->currentText().toStdString();
        // The port is erased before it is re-added, so it appears at most once in the list.
        std::erase(noLoopbackPorts, port);
        if (on)
            noLoopbackPorts.push_back(port);
    });
    SimRealTime = new QCheckBox("Simulated module keeps real time", page);
    SimRealTime->setToolTip("Let delays and timers on the port sim take as long as on the module");
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(portRow);
    layout->addWidget(NoLoopback);
    layout->addWidget(SimRealTime);
    layout->addWidget(VOKDebug);
    layout->addStretch();
    return page;
}

QWidget* TOptionsForm::EditorPage()
{
    auto* page = new QWidget(this);
    EditorFont = new QFontComboBox(page);
    EditorFont->setFontFilters(QFontComboBox::MonospacedFonts);
    EditorFontSize = new QSpinBox(page);
    EditorFontSize->setRange(kMinEditorFontSize, kMaxEditorFontSize);
    EditorFontSize->setSuffix(" pt");
    TabWidth = new QSpinBox(page);
    TabWidth->setRange(1, kMaxTabWidth);
    TabWidth->setToolTip("Columns per tab stop, and per level of indentation in a new file");
    Indentation = new QComboBox(page);
    Indentation->addItems({"Blanks", "Tabs"});
    Indentation->setToolTip("What a new file indents with (a file keeps the indentation it has)");
    Theme = new QComboBox(page);
    Theme->addItems({"Desktop", "Light", "Dark"});
    Theme->setToolTip("The colours of the windows and of the editor's text");
    LineNumbers = new QCheckBox("Show line numbers", page);
    auto* form = new QFormLayout(page);
    form->addRow("Font", EditorFont);
    form->addRow("Size", EditorFontSize);
    form->addRow("Tab width", TabWidth);
    form->addRow("Indent with", Indentation);
    form->addRow("Theme", Theme);
    form->addRow(LineNumbers);
    return page;
}

QString TOptionsForm::CompilerName(const QString& path)
{
    // Uses the file name without any extensions: "/opt/jdk/javac.exe" gives "javac", "JIKES" gives
    // "Jikes", and an empty or blank path gives "Java".
    const QString name = QFileInfo(path.trimmed()).completeBaseName();
    if (name.isEmpty())
        return "Java";
    if (name.compare("jikes", Qt::CaseInsensitive) == 0)
        return "Jikes";
    return name;
}

void TOptionsForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TOptionsForm::FormShow()
{
    FillFields(Options);
    // The debugging flags are shown only when debugSwitch is on and Ctrl is held while the dialog
    // opens.
    VOKDebug->setVisible(debugSwitch && (keyboardModifiers() & Qt::ControlModifier));
    Pages->setCurrentIndex(0);
}

void TOptionsForm::FillFields(const tOptions& o)
{
    Classpath->setText(QString::fromStdString(o.ClassPath));
    CompilerPath->setText(QString::fromStdString(o.CompilerPath));
    debugLinker->setChecked(o.debugLinker);
    debugLineTranslate->setChecked(o.debugLineTranslate);
    debugStepping->setChecked(o.debugStepping);
    debugClassLoader->setChecked(o.debugClassLoader);
    debugDataView->setChecked(o.debugDataView);
    debugVOKFile->setChecked(o.debugVOKFile);
    debugIgnoreEchoes->setChecked(o.debugIgnoreEchoes);
    debugZeroStackOffset->setChecked(o.debugZeroStackOffset);
    debugLMNative->setChecked(o.debugLMNative);
    debugJVM2->setChecked(o.debugJVM2);
    SingleStep->setChecked(o.SingleStep);
    debugComLevel->setText(QString::number(o.debugComLevel));

    // A working copy, edited by the checkbox and filtered against the port list only on OK.
    noLoopbackPorts = o.NoLoopbackPorts;
    SerialPort->clear();
    SerialPort->addItem(kAutoRow);
    // Stays 0 (AUTO) when DebugPort is empty or not listed. Example: ValidPorts {"sim",
    // "/dev/ttyUSB0"} with DebugPort "/dev/ttyUSB0" selects row 2.
    int selected = 0;
    for (std::size_t i = 0; i < o.ValidPorts.size(); ++i) {
        SerialPort->addItem(QString::fromStdString(o.ValidPorts[i]));
        if (!o.DebugPort.empty() && o.ValidPorts[i] == o.DebugPort)
            selected = static_cast<int>(i) + 1;   // the last equal row wins
    }
    SerialPort->setCurrentIndex(selected);
    // Called directly so the checkbox matches the selected row even when setCurrentIndex finds the
    // index unchanged and emits nothing.
    SerialPortChange();
    SimRealTime->setChecked(o.SimRealTime);

    // No font chosen: the machine's fixed-pitch face stands for the built-in one.
    EditorFont->setCurrentFont(o.EditorFont.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                    : QFont(QString::fromStdString(o.EditorFont)));
    EditorFontSize->setValue(o.EditorFontSize);
    TabWidth->setValue(o.TabWidth);
    // Indentation rows are ordered Blanks, Tabs, and Theme rows Desktop, Light, Dark; the stored
    // numbers are the row indexes.
    Indentation->setCurrentIndex(o.UseTabs ? 1 : 0);
    Theme->setCurrentIndex(o.Theme);
    LineNumbers->setChecked(o.LineNumbers);
    // Cleared after setCurrentFont, whose change signal has just set it, so filling the fields
    // does not count as a user's choice.
    fontChosen = false;
    // The stored name, possibly empty, is written back unchanged unless the user picks a font.
    fontFilled = o.EditorFont;
}

void TOptionsForm::SerialPortChange()
{
    // AUTO and the simulated module have no line of their own to describe.
    const std::string port = SerialPort->currentText().toStdString();
    // False for AUTO (row 0), for an empty combo (index -1) and for sim.
    const bool line = SerialPort->currentIndex() > 0 && port != kSimPortName;
    // Blocks signals so setChecked does not run the toggled handler, which would edit
    // noLoopbackPorts.
    const QSignalBlocker quiet(NoLoopback);
    NoLoopback->setEnabled(line);
    NoLoopback->setChecked(line && std::find(noLoopbackPorts.begin(), noLoopbackPorts.end(), port) !=
                                       noLoopbackPorts.end());
}

bool TOptionsForm::OkClick()
{
    // Checked before anything changes, so a bad number leaves the options as they were.
    bool ok = false;
    // Trimmed, then parsed in base 10: " 12 " gives 12, while "0x10" or an empty field fails.
    const int level = debugComLevel->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        QMessageBox::warning(this, windowTitle(),
                             QString("'%1' is not a valid integer value.").arg(debugComLevel->text()));
        return false;
    }
    tOptions& o = Options;
    o.ClassPath = Classpath->text().toStdString();
    o.CompilerPath = CompilerPath->text().toStdString();
    o.SingleStep = SingleStep->isChecked();
    o.debugComLevel = level;
    o.debugLinker = debugLinker->isChecked();
    o.debugLineTranslate = debugLineTranslate->isChecked();
    o.debugStepping = debugStepping->isChecked();
    o.debugClassLoader = debugClassLoader->isChecked();
    o.debugDataView = debugDataView->isChecked();
    o.debugVOKFile = debugVOKFile->isChecked();
    o.debugIgnoreEchoes = debugIgnoreEchoes->isChecked();
    o.debugZeroStackOffset = debugZeroStackOffset->isChecked();
    o.debugLMNative = debugLMNative->isChecked();
    o.debugJVM2 = debugJVM2->isChecked();
    // AUTO (row 0) or an empty combo (index -1) saves an empty DebugPort.
    o.DebugPort = SerialPort->currentIndex() <= 0 ? std::string()
                                                  : SerialPort->currentText().toStdString();
    o.ValidPorts.clear();
    // Rows after AUTO are copied in order; any beyond kMaxValidPorts are dropped.
    for (int row = 1; row < SerialPort->count() && row <= kMaxValidPorts; ++row)
        o.ValidPorts.push_back(SerialPort->itemText(row).toStdString());
    o.NoLoopbackPorts.clear();
    // Keeps only the flags of ports still listed, so a port dropped by Auto or by the cap loses
    // its flag.
    for (const std::string& port : noLoopbackPorts)
        if (std::find(o.ValidPorts.begin(), o.ValidPorts.end(), port) != o.ValidPorts.end())
            o.NoLoopbackPorts.push_back(port);
    o.SimRealTime = SimRealTime->isChecked();
    o.EditorFont = fontChosen ? EditorFont->currentFont().family().toStdString() : fontFilled;
    o.EditorFontSize = EditorFontSize->value();
    o.TabWidth = TabWidth->value();
    o.UseTabs = Indentation->currentIndex() == 1;
    o.Theme = Theme->currentIndex();
    o.LineNumbers = LineNumbers->isChecked();
    // Options has been fully updated before the store is written.
    SaveOptions();
    return true;
}

void TOptionsForm::DefaultClick()
{
    // The fields only: the options are written by OK, and Cancel leaves them as they were.
    tOptions defaults = Options;
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    SetDefaultOptionFields(defaults, InstallDir(), ports);
    defaults.debugJVM2 = debugJVM2->isChecked();   // the defaults leave it alone
    FillFields(defaults);
}

void TOptionsForm::AutoClick()
{
    // A cancelled port editor leaves the combo alone. An accepted one replaces its rows and
    // selects AUTO, so the chosen port is dropped until the user picks a row again.
    if (choosePort->exec() != QDialog::Accepted)
        return;
    SerialPort->clear();
    SerialPort->addItem(kAutoRow);
    SerialPort->addItems(choosePort->Ports());
    SerialPort->setCurrentIndex(0);
}

void TOptionsForm::ClasspathBrowseClick()
{
    // The path editor starts from the text in the field, and a cancel leaves the field unchanged.
    choosePath->SetPath(Classpath->text());
    if (choosePath->exec() == QDialog::Accepted)
        Classpath->setText(choosePath->GetPath());
}

void TOptionsForm::CompilerBrowseClick()
{
    QFileDialog dialog(this, "Java Compiler Executable");
    dialog.setNameFilter("Executable Files (*)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QFileInfo current(CompilerPath->text());
    // When a compiler is already set, the dialog opens in its folder with the file selected; a
    // relative path is resolved against the working directory.
    if (!CompilerPath->text().isEmpty()) {
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    // ExistingFile mode allows one file, so the first selected file is the one chosen.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        CompilerPath->setText(dialog.selectedFiles().first());
}
