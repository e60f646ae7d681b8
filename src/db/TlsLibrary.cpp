/*
 * Loads GnuTLS at run time and fills a table with pointers to the functions the station uses. The
 * first call of tlsLibrary opens libgnutls.so.30, resolves every name and runs gnutls_global_init.
 * Its result is kept in a function-local static, so this work happens at most once per process.
 * Each later call returns the same table pointer, or null if that first attempt failed.
 */
#include "db/TlsLibrary.h"

#include <dlfcn.h>

namespace
{

// dlsym gives a void*, which is cast to the exact pointer type that the header takes from each
// GnuTLS declaration; a name that is not found gives false.
template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const TlsLibrary* tlsLibrary()
{
    // C++ runs this lambda once, even when first callers race; the others wait for its result.
    static const TlsLibrary* const loaded = []() -> const TlsLibrary* {
        // RTLD_NOW resolves the library's own dependencies at load, so a broken install fails here
        // rather than mid-handshake. RTLD_LOCAL keeps its symbols out of the global namespace, so
        // they are reached only through this table.
        void* library = dlopen("libgnutls.so.30", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        // Static, so the returned pointer outlives the lambda.
        static TlsLibrary f{};
        // The chain stops at the first missing name. For "gnutls_free", dlsym yields the address
        // of the library's variable, so f.free points at the function pointer.
        const bool all =
            resolve(library, "gnutls_global_init", f.global_init) &&
            resolve(library, "gnutls_certificate_allocate_credentials",
                    f.certificate_allocate_credentials) &&
            resolve(library, "gnutls_certificate_free_credentials",
                    f.certificate_free_credentials) &&
            resolve(library, "gnutls_certificate_set_x509_system_trust",
                    f.certificate_set_x509_system_trust) &&
            resolve(library, "gnutls_certificate_set_x509_trust_file",
                    f.certificate_set_x509_trust_file) &&
            resolve(library, "gnutls_init", f.init) &&
            resolve(library, "gnutls_deinit", f.deinit) &&
            resolve(library, "gnutls_priority_set_direct", f.priority_set_direct) &&
            resolve(library, "gnutls_credentials_set", f.credentials_set) &&
            resolve(library, "gnutls_transport_set_ptr", f.transport_set_ptr) &&
            resolve(library, "gnutls_transport_set_push_function", f.transport_set_push_function) &&
            resolve(library, "gnutls_transport_set_pull_function", f.transport_set_pull_function) &&
            resolve(library, "gnutls_handshake", f.handshake) &&
            resolve(library, "gnutls_strerror", f.strerror) &&
            resolve(library, "gnutls_protocol_get_version", f.protocol_get_version) &&
            resolve(library, "gnutls_protocol_get_name", f.protocol_get_name) &&
            resolve(library, "gnutls_cipher_get", f.cipher_get) &&
            resolve(library, "gnutls_cipher_get_name", f.cipher_get_name) &&
            resolve(library, "gnutls_certificate_get_peers", f.certificate_get_peers) &&
            resolve(library, "gnutls_certificate_verify_peers3", f.certificate_verify_peers3) &&
            resolve(library, "gnutls_certificate_verification_status_print",
                    f.verification_status_print) &&
            resolve(library, "gnutls_x509_crt_init", f.x509_crt_init) &&
            resolve(library, "gnutls_x509_crt_deinit", f.x509_crt_deinit) &&
            resolve(library, "gnutls_x509_crt_import", f.x509_crt_import) &&
            resolve(library, "gnutls_x509_crt_get_dn3", f.x509_crt_get_dn3) &&
            resolve(library, "gnutls_x509_crt_get_fingerprint", f.x509_crt_get_fingerprint) &&
            resolve(library, "gnutls_free", f.free);
        // A null result is kept for the rest of the process: a later call does not retry the load.
        if (!all || f.global_init() != 0)
            return nullptr;
        return &f;
    }();
    return loaded;
}
