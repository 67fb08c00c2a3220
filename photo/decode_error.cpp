/*
 * Maps an errno value met while opening or reading a photo to the short French reason a
 * DecodeError carries.
 */
#include "photo/decoder.h"

#include <cerrno>

namespace photo {

std::string readReason(int error)
{
    // Codes that mean the same to the user share one message; any code not listed, zero included,
    // gets the generic read error.
    switch (error) {
    case ENOENT: return "la photo n'existe pas";
    case ENOTDIR: return "un \xC3\xA9l\xC3\xA9ment du chemin de la photo n'est pas un dossier";
    case EACCES:
    case EPERM: return "la photo ne peut pas \xC3\xAAtre lue (acc\xC3\xA8s refus\xC3\xA9)";
    case EISDIR: return "la photo est un dossier, pas un fichier";
    case ENAMETOOLONG: return "le nom de la photo est trop long";
    case ELOOP: return "trop de niveaux de liens symboliques vers la photo";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "m\xC3\xA9moire insuffisante";
    default: return "la photo ne peut pas \xC3\xAAtre lue (erreur de lecture)";
    }
}

} // namespace photo
