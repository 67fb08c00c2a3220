/*
 * Turns system error codes and exceptions into the French reasons printed or shown for a failed
 * job. Input codes are worded by photo::readReason, and output codes by a switch over errno values
 * that falls back to a general reason. reasonOf chooses by exception type: a Failure or
 * photo::DecodeError keeps its own text, while std::bad_alloc and a generic- or system-category
 * std::system_error map to fixed or errno-based reasons. Anything else gets a catch-all.
 */
#include "resizer/failure.h"

#include "photo/decoder.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace resizer {

std::string inputReason(int error)
{
    return photo::readReason(error);
}

std::string outputReason(int error)
{
    switch (error) {
    case ENOSPC: return "plus de place sur le disque";
    case EDQUOT: return "quota disque d\xC3\xA9pass\xC3\xA9";
    case EFBIG: return "fichier trop grand pour la limite de taille des fichiers";
    case ENOENT:
    case ENOTDIR: return "le dossier de la copie n'existe pas";
    case EACCES:
    case EPERM:
        return "le dossier de la copie n'est pas accessible en \xC3\xA9"
               "criture";
    case EROFS: return "le dossier de la copie est sur un support en lecture seule";
    case EISDIR: return "la copie prendrait la place d'un dossier";
    case ENAMETOOLONG: return "le nom de la copie est trop long";
    case ELOOP: return "trop de niveaux de liens symboliques vers le dossier de la copie";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case ENOMEM: return "m\xC3\xA9moire insuffisante";
    case EIO:
        return "erreur d'entr\xC3\xA9"
               "e-sortie \xC3\xA0 l'\xC3\xA9"
               "criture de la copie";
    default:
        return "la copie ne peut pas \xC3\xAAtre \xC3\xA9"
               "crite";
    }
}

std::string reasonOf(const std::exception& error)
{
    if (dynamic_cast<const Failure*>(&error) || dynamic_cast<const photo::DecodeError*>(&error))
        return error.what();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "m\xC3\xA9moire insuffisante";
    // Only these two categories carry errno values; a code from any other category falls through
    // to the catch-all reason.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        if (system->code().category() == std::generic_category() || system->code().category() == std::system_category())
            return outputReason(system->code().value());
    return "erreur inattendue";
}

} // namespace resizer
