#pragma once

#include "servedaddressbox.h"

namespace Ui {
class RemoteOptionsBox;
}

// The options dialog's choice of serving the instrument to lab scripts over SCPI, in a group of its
// own: off, or the address to serve on.
class RemoteOptionsBox : public ServedAddressBox
{
    Q_OBJECT

public:
    explicit RemoteOptionsBox(QWidget *parent = nullptr);
    ~RemoteOptionsBox() override;

private:
    Ui::RemoteOptionsBox *ui = nullptr;
};
