#pragma once

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

// GnuTLS, the library Debian's FreeTDS speaks TLS with, loaded when the
// station first looks at a server's handshake instead of linked: a station
// on the embedded engine never needs it, and every start would pay for its
// loading. Null when it cannot be loaded (the handshake is then not looked
// at, and FreeTDS's own answer stands alone).
struct TlsLibrary {
    decltype(&::gnutls_global_init) global_init;
    decltype(&::gnutls_certificate_allocate_credentials) certificate_allocate_credentials;
    decltype(&::gnutls_certificate_free_credentials) certificate_free_credentials;
    decltype(&::gnutls_certificate_set_x509_system_trust) certificate_set_x509_system_trust;
    decltype(&::gnutls_certificate_set_x509_trust_file) certificate_set_x509_trust_file;
    decltype(&::gnutls_init) init;
    decltype(&::gnutls_deinit) deinit;
    decltype(&::gnutls_priority_set_direct) priority_set_direct;
    decltype(&::gnutls_credentials_set) credentials_set;
    decltype(&::gnutls_transport_set_ptr) transport_set_ptr;
    decltype(&::gnutls_transport_set_push_function) transport_set_push_function;
    decltype(&::gnutls_transport_set_pull_function) transport_set_pull_function;
    decltype(&::gnutls_handshake) handshake;
    decltype(&::gnutls_strerror) strerror;
    decltype(&::gnutls_protocol_get_version) protocol_get_version;
    decltype(&::gnutls_protocol_get_name) protocol_get_name;
    decltype(&::gnutls_cipher_get) cipher_get;
    decltype(&::gnutls_cipher_get_name) cipher_get_name;
    decltype(&::gnutls_certificate_get_peers) certificate_get_peers;
    decltype(&::gnutls_certificate_verify_peers3) certificate_verify_peers3;
    decltype(&::gnutls_certificate_verification_status_print) verification_status_print;
    decltype(&::gnutls_x509_crt_init) x509_crt_init;
    decltype(&::gnutls_x509_crt_deinit) x509_crt_deinit;
    decltype(&::gnutls_x509_crt_import) x509_crt_import;
    decltype(&::gnutls_x509_crt_get_dn3) x509_crt_get_dn3;
    decltype(&::gnutls_x509_crt_get_fingerprint) x509_crt_get_fingerprint;
    gnutls_free_function* free; // gnutls_free, a variable of the library
};
const TlsLibrary* tlsLibrary();
