#pragma once
// The registries' statements, without widgets: the windows run them, and the schema test runs
// these same texts. User values are always bound parameters.

#include <QString>

namespace RegistryStatements {

QString organisations();             // every organisation
QString workGroups();                // the work groups of organisation :org_id
QString members();                   // every member
QString memberSearch();              // members whose name, citizen number or e-mail contains :pattern
QString memberSearchPattern(const QString &typed); // :pattern for a typed text, taken as typed
QString workGroupsByOrganisationName(); // the work groups of the organisation named :org_full_name
QString positions();                 // the positions of a member
QString rightsLevels();              // the rights levels in use

} // namespace RegistryStatements
