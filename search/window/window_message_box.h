// The search window's message boxes. Libraries and the search worker show
// boxes through plat::message_box from any thread; the boxes themselves are
// Qt dialogs of the installation's message-box module (ksd_run_msgbox.so)
// and are always shown on the window thread, the asking thread waiting for
// the answer.
#pragma once

// Installs the handler; false (the platform's default handler stays) when
// the module cannot be loaded.
bool InstallWindowMessageBoxes();
