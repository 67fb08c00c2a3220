/*
 * Turns a std::error_code into a French reason phrase. A generic or system code whose errno number
 * is listed gets a fixed phrase, and anything else, including codes of other categories, gets its
 * bare number.
 */
#include "generator/album/generation_error.h"

#include <cerrno>
#include <string>

namespace generator {

std::string frenchReason(const std::error_code& code)
{
    // Codes of other categories skip the switch because their numbers are not errno values: one
    // equal to ENOENT would otherwise read as "introuvable".
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        switch (code.value()) {
        case ENOENT: return "fichier ou dossier introuvable";
        case ENOTDIR: return "un élément du chemin n'est pas un dossier";
        case EISDIR: return "c'est un dossier";
        // EACCES and EPERM share one phrase, so the user sees the same words either way.
        case EACCES:
        case EPERM: return "accès refusé";
        case EROFS: return "support en lecture seule";
        case ENOSPC: return "plus de place sur le disque";
        case EDQUOT: return "quota disque dépassé";
        case EFBIG: return "fichier trop grand pour la limite de taille des fichiers";
        case ENAMETOOLONG: return "nom trop long";
        case ELOOP: return "trop de niveaux de liens symboliques";
        case EOPNOTSUPP: return "opération non prise en charge";
        case EEXIST: return "le fichier existe déjà";
        case ENOTEMPTY: return "le dossier n'est pas vide";
        case EBUSY: return "ressource occupée";
        case ETXTBSY: return "fichier exécutable occupé";
        case EXDEV: return "le lien traverse deux systèmes de fichiers";
        case EMFILE:
        case ENFILE: return "trop de fichiers ouverts";
        case EAGAIN: return "ressource temporairement indisponible";
        case ENOMEM: return "plus assez de mémoire";
        case EIO: return "erreur d'entrée-sortie";
        case EINVAL: return "argument invalide";
        // ENXIO and ENODEV likewise share a phrase.
        case ENXIO:
        case ENODEV: return "périphérique introuvable";
        case ENOEXEC: return "le fichier n'est pas un programme exécutable";
        case E2BIG: return "liste d'arguments trop longue";
        case EINTR: return "appel système interrompu";
        case ESTALE: return "descripteur de fichier réseau périmé";
        case ETIMEDOUT: return "délai dépassé";
        case ENOSYS: return "fonction non disponible sur ce système";
        // An unlisted number falls to the numbered text below: EPIPE gives "erreur système n° "
        // followed by its value.
        default: break;
        }
    }
    // Never the system's English text inside a French sentence.
    return "erreur système n° " + std::to_string(code.value());
}

} // namespace generator
