#include "CQIDESource.h"

#include "AtomicWrite.h"
#include "EError.h"
#include "EditorConfig.h"
#include "RegularFile.h"

#include <Qsci/qscidocument.h>
#include <Qsci/qsciscintilla.h>

#include <QStringDecoder>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

CQIDESource::CQIDESource(const QString& path) : buffer(std::make_unique<QsciScintilla>())
{
    buffer->setAttribute(Qt::WA_DontShowOnScreen);
    ConfigureBuffer(buffer.get());
    Rename(path);
    AttachProjectFile();
}

CQIDESource::~CQIDESource()
{
    try {
        SaveProjectFile();
    } catch (const EError& error) {
        error.ReportError();
    }
}

void CQIDESource::Rename(const QString& path)
{
    fullPath = path;
    shortName = QFileInfo(path).fileName();
}

void CQIDESource::AttachProjectFile()
{
    const std::string projectFile = ProjectFileName(fullPath.toStdString());
    std::error_code ec;
    if (!std::filesystem::exists(projectFile, ec))
        return;
    std::unique_ptr<TProjectOptions> options = NewProjectOptions();
    options->OptionsFile = projectFile;
    options->MainFile = fullPath.toStdString();
    try {
        LoadProjectFile(*options);
        project = std::move(options);
        writtenProject = EncodeProjectFile(*project);
        writtenProjectPath = projectFile;
    } catch (const EError& error) {
        // The file opens without a project; its project file is left as it is.
        error.ReportError();
    }
}

void CQIDESource::SaveProjectFile()
{
    if (!project)
        return;
    // Only ever beside the source: a stored OptionsFile may name any file.
    const std::string own = ProjectFileName(fullPath.toStdString());
    std::error_code ec;
    if (own == writtenProjectPath && EncodeProjectFile(*project) == writtenProject &&
        std::filesystem::exists(own, ec))
        return;
    project->OptionsFile = own;
    WriteProjectFile(*project, own);
    writtenProject = EncodeProjectFile(*project);
    writtenProjectPath = own;
}

QsciScintilla* CQIDESource::View() const
{
    return shownIn ? shownIn : buffer.get();
}

QsciDocument CQIDESource::Document() const
{
    return buffer->document();
}

void CQIDESource::LoadFromFile(const QString& path)
{
    RegularFileContents file = ReadRegularFile(path.toStdString(), kMaxSourceSize);
    if (!file.Read())
        throw EError(IDE, 2, path.toStdString()).WithDetail("Reason: " + file.problem + ".");
    const QByteArray bytes(reinterpret_cast<const char*>(file.bytes.data()),
                           static_cast<qsizetype>(file.bytes.size()));
    // A file that is not UTF-8 is taken as Latin-1 and written back the same way, so
    // saving never turns its bytes into replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    latin1 = utf8.hasError();
    const QByteArray stored = latin1 ? QString::fromLatin1(bytes).toUtf8() : bytes;
    QsciScintilla* view = View();
    const bool wasReadOnly = view->isReadOnly();
    view->setReadOnly(false);
    // Appended by length, so a NUL byte in the file does not cut the text.
    view->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    view->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(stored.size()),
                        stored.constData());
    view->setReadOnly(wasReadOnly);
    format = DetectTextFormat(stored);
    format.ApplyTo(view);
    // Loading is not an edit: nothing to undo, nothing modified.
    view->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    view->setModified(false);
}

void CQIDESource::SaveToFile(const QString& path)
{
    QByteArray bytes = Bytes();
    if (latin1) {
        const QString text = QString::fromUtf8(bytes);
        const bool fits = std::all_of(text.begin(), text.end(),
                                      [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits)
            bytes = text.toLatin1();
    }
    WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
}

QByteArray CQIDESource::Bytes() const
{
    QsciScintilla* view = View();
    const long length = view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* data = reinterpret_cast<const char*>(
        view->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray(data, static_cast<qsizetype>(length));
}

QString CQIDESource::Text() const
{
    return QString::fromUtf8(Bytes());
}

bool CQIDESource::Modified() const
{
    return View()->isModified();
}

void CQIDESource::SetModified(bool modified)
{
    View()->setModified(modified);
}

bool CQIDESource::ReadOnly() const
{
    return View()->isReadOnly();
}

void CQIDESource::SetReadOnly(bool readOnly)
{
    View()->setReadOnly(readOnly);
}

int CQIDESource::LineCount() const
{
    return View()->lines();
}

void CQIDESource::AppendLines(const QStringList& lines)
{
    QsciScintilla* view = View();
    const QString lineBreak = format.LineBreak();
    QString text;
    // The template starts on a line of its own.
    const QString current = view->text();
    if (!current.isEmpty() && !current.endsWith('\n') && !current.endsWith('\r'))
        text += lineBreak;
    text += lines.join(lineBreak);
    text += lineBreak;
    view->append(text);
}

void CQIDESource::MarkLine(int line, const QString& mark, bool on)
{
    const TLineMark* found = FindLineMark(mark);
    if (!found || line < 1 || line > LineCount())
        return;
    QsciScintilla* view = View();
    const long start = view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
    const long end = view->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line - 1);
    view->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, found->textIndicator);
    if (on)
        view->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, end - start);
    else
        view->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, start, end - start);
    if (on) {
        // Sent straight to Scintilla: the hidden buffer defines no marker symbols, and
        // marks are kept by the document whichever view adds them.
        if (!LineMarked(line, mark)) {
            view->SendScintilla(QsciScintillaBase::SCI_MARKERADD, line - 1, found->gutterMarker);
            view->SendScintilla(QsciScintillaBase::SCI_MARKERADD, line - 1, found->lineMarker);
        }
    } else {
        view->SendScintilla(QsciScintillaBase::SCI_MARKERDELETE, line - 1, found->gutterMarker);
        view->SendScintilla(QsciScintillaBase::SCI_MARKERDELETE, line - 1, found->lineMarker);
    }
}

bool CQIDESource::LineMarked(int line, const QString& mark) const
{
    const TLineMark* found = FindLineMark(mark);
    if (!found || line < 1 || line > LineCount())
        return false;
    const auto bits = static_cast<unsigned long>(
        View()->SendScintilla(QsciScintillaBase::SCI_MARKERGET, line - 1));
    return (bits & (1ul << found->gutterMarker)) != 0;
}

void CQIDESource::SetCurrentLine(int line)
{
    currentLine = line;
    MarkLine(line, "CurrentLine", true);
    // The caret goes one line above the mark, so the marked line shows with its context.
    const int caretLine = std::max(0, line - 2);
    View()->setCursorPosition(caretLine, 0);
    View()->ensureLineVisible(line - 1);
}

void CQIDESource::ClearCurrentLine()
{
    MarkLine(currentLine, "CurrentLine", false);
}
