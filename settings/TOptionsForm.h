// TOptionsForm: the Global Options dialog. Each showing fills it from tOptions; OK
// writes it back and saves the options; Cancel changes nothing. The "VOK Debugging"
// group is shown only when the program was started with "-d" and Ctrl is held as the
// dialog opens. Default resets the dialog's fields to the defaults; only OK writes.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TChoosePath;
class TChoosePort;
struct tOptions;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent);

    // The list editors, created after this dialog.
    void SetListEditors(TChoosePath* path, TChoosePort* port)
    {
        choosePath = path;
        choosePort = port;
    }

    // "Jikes", "ecj", ...: how the dialog names the compiler a path gives.
    static QString CompilerName(const QString& path);

    // The "-d" switch of the command line, known once the command line is read.
    void SetDebugSwitch(bool on) { debugSwitch = on; }
    // The keyboard state as the dialog opens; replaced by tests.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    QTabWidget* Pages;
    QLineEdit* Classpath;
    QToolButton* ClasspathBrowse;
    QLabel* CompilerText;   // names the compiler the path gives
    QLineEdit* CompilerPath;
    QToolButton* CompilerBrowse;
    QComboBox* SerialPort;
    QPushButton* Auto;
    QCheckBox* NoLoopback;   // the selected port's line has no loopback and no DTR reset
    QCheckBox* SimRealTime;
    // The editor page.
    QFontComboBox* EditorFont;
    QSpinBox* EditorFontSize;
    QSpinBox* TabWidth;
    QComboBox* Indentation;   // "Blanks", "Tabs"
    QComboBox* Theme;         // "Desktop", "Light", "Dark"
    QCheckBox* LineNumbers;
    QGroupBox* VOKDebug;
    QCheckBox* debugLinker;
    QCheckBox* debugLineTranslate;
    QCheckBox* debugStepping;
    QCheckBox* debugClassLoader;
    QCheckBox* debugDataView;
    QCheckBox* debugVOKFile;
    QCheckBox* debugIgnoreEchoes;
    QCheckBox* debugZeroStackOffset;
    QCheckBox* debugLMNative;
    QCheckBox* debugJVM2;
    QCheckBox* SingleStep;
    QLineEdit* debugComLevel;
    QPushButton* DefaultButton;
    QPushButton* CancelButton;
    QPushButton* OkButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CompilerPage();
    QWidget* DebuggerPage();
    QWidget* EditorPage();
    void FormShow();
    void FillFields(const tOptions& options);
    bool OkClick();
    void DefaultClick();
    void AutoClick();
    void ClasspathBrowseClick();
    void CompilerBrowseClick();

    TChoosePath* choosePath = nullptr;
    TChoosePort* choosePort = nullptr;
    bool debugSwitch = false;
    std::vector<std::string> noLoopbackPorts;   // as edited, applied by OK
    void SerialPortChange();
    bool fontChosen = false;   // the user picked a font: it is stored, not the stand-in
    std::string fontFilled;    // the font the fields were filled with ("": the built-in)
};
