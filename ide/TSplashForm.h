// TSplashForm: the About box. A picture across the top, the version drawn over a shadow
// copy of itself; a click anywhere closes it.
#pragma once

#include <QDialog>

class QLabel;

class TSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

    QLabel* Version;
    QLabel* VersionShadow;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
