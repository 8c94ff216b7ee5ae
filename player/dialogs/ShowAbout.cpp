// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/dialogs/ShowAbout.h"

#include "player/core/PlayerPlatform.h"
#include "player/dialogs/frmABOUT.h"
#include "player/shell/frmMAIN.h"

#include <QLabel>

std::unique_ptr<frmABOUT> CreateAbout(frmMAIN& window)
{
    return std::make_unique<frmABOUT>(&window, window.platform().shell, window.platform().resources, window.wmpKLX,
                                      [&window](int n) {
                                          const QLabel* logo = window.imgWmpLogo(n);
                                          return logo ? logo->pixmap() : QPixmap();
                                      });
}

void ShowAbout(frmMAIN& window)
{
    const std::unique_ptr<frmABOUT> dialog = CreateAbout(window);
    dialog->exec();
}
