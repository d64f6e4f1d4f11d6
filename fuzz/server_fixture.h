#pragma once
#include <QString>

// The virtual server targets' project: systems 12 and 20 (and 7 deleted) with macro 1 of
// system 12, written once into the scratch folder.
namespace kvl::fuzz {

QString server_project_path();

} // namespace kvl::fuzz
