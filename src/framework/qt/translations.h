#pragma once
class QCoreApplication;

namespace lanvora::framework {

// The interface speaks Chinese whatever the system's language: the toolkit's own texts (file
// dialogs, their buttons, standard buttons) are put in Chinese too, from the toolkit's installed
// translations. Missing translation files leave its English texts.
void load_toolkit_translations(QCoreApplication& app);

}  // namespace lanvora::framework
