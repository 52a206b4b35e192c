/*
 * Holds the wording, in English and Turkish, that an ATA health evaluation shows for its warnings,
 * plus the advice for a drive with nothing to report. There is no logic here: the entries are
 * compile-time constants whose text still carries placeholders, so it has to be filled in before a
 * user sees it. Being inline, each constant is one object however many sources include the header.
 */
#pragma once
// Texts of the early-failure alerts of the ATA S.M.A.R.T. evaluation. {n} is the count behind
// the alert.

#include "DrevonCore/Engine/FindingTexts.hpp"

namespace drevon::atatexts {

// The strings go in by position: identifier, title, explanation, advice, with English before
// Turkish in each pair. Two swapped strings would still compile. This alert has no {n}, since a
// failed overall verdict has no count. {with} stands at a different place in the two advice
// sentences, so each language needs its own substitution.
inline constexpr AlertTexts smartFailed{
    "ata-smart-failed",
    "Drive Failed Overall S.M.A.R.T. Self-Assessment!",
    "Disk Genel S.M.A.R.T. Testinden Kaldı!",
    "One or more Pre-Fail attributes crossed the manufacturer failure threshold.",
    "Bir veya daha fazla Pre-Fail özniteliği üretici arıza sınırını aştı.",
    "Stop using this drive and recover/clone data immediately {with}.",
    "Bu diski kullanmayı durdurun ve verilerinizi hemen {with} kurtarın/klonlayın."};

// Only the titles carry {n}; a count of 8 gives "8 Unstable (Current Pending) Sector(s) Detected".
inline constexpr AlertTexts pendingSectors{
    "ata-pending-sectors",
    "{n} Unstable (Current Pending) Sector(s) Detected",
    "{n} Kararsız (Bekleyen / Pending) Sektör Tespit Edildi",
    "ID 197 indicates weak sectors waiting to be remapped because the drive struggled to read them.",
    "ID 197 okunmakta zorlanılan ve yedek sektöre taşınmayı bekleyen zayıf alanları gösterir.",
    "Run a read-only Surface Scan and back up important data immediately.",
    "Salt-okunur Yüzey Taraması yapın ve önemli verilerinizi hemen yedekleyin."};

// One text serves both 187 and 198, so the title alone does not tell which attribute gave the
// count.
inline constexpr AlertTexts uncorrectable{
    "ata-uncorrectable",
    "{n} Uncorrectable Sector Error(s) (ID 187/198)",
    "{n} Düzeltilemeyen Sektör Hatası (ID 187/198)",
    "Hardware ECC could not recover data from these sectors. Active data loss risk is high.",
    "Donanımsal hata düzeltme (ECC) bu sektörlerdeki veriyi kurtaramadı. Veri kaybı riski yüksektir.",
    "Clone this drive {with} before further mechanical degradation occurs.",
    "Mekanik bozulma ilerlemeden diski {with} klonlayın."};

// The advice turns on growth: a steady count calls for a backup, a rising one for a new drive.
inline constexpr AlertTexts reallocated{
    "ata-reallocated",
    "{n} Bad Sector(s) Reallocated to Spare Area (ID 5)",
    "{n} Bozuk Sektör Yedek Alana Taşındı (ID 5)",
    "The disk encountered damaged surface areas and remapped them. Monitor whether this count grows.",
    "Disk hasarlı yüzey alanlarıyla karşılaşıp yedek sektörlere taşıdı. Bu sayının artıp artmadığını izleyin.",
    "Back up critical data; if reallocated count keeps growing, replace the drive.",
    "Kritik verileri yedekleyin; sayı artmaya devam ediyorsa diski değiştirin."};

inline constexpr AlertTexts spinRetry{
    "ata-spin-retry",
    "Spindle Motor Spin-Up Retries ({n})",
    "Disk Motoru Kalkış Tekrarları ({n})",
    "Mechanical motor or power supply struggled to spin platters up to speed (ID 10).",
    "Mekanik motor veya USB güç beslemesi disk plakalarını döndürmekte zorlandı (ID 10).",
    "Check USB power adapter/cable and back up immediately.",
    "USB güç kablosunu/adaptörünü kontrol edin ve hemen yedek alın."};

// Blames the connection, not the disk, so the cure is judged by the counter no longer rising, not
// by its return to zero.
inline constexpr AlertTexts crcCable{
    "ata-crc-cable",
    "Interface Cable / Port Communication Errors (ID 199: {n})",
    "Kablo / Port İletişim Hatası (ID 199: {n})",
    "UDMA CRC errors are usually caused by a loose or damaged SATA/USB cable rather than disk media failure.",
    "UDMA CRC hataları genellikle disk arızasından değil, gevşek veya arızalı SATA/USB kablosundan kaynaklanır.",
    "Replace the USB/SATA cable or try another port and verify the counter stops increasing.",
    "USB/SATA kablosunu değiştirin veya farklı bir port deneyip sayacın durduğunu doğrulayın."};

// Plain strings and not AlertTexts, as this is advice without an alert: no identifier, title or
// placeholder.
inline constexpr std::string_view allNormalAdviceEN =
    "All monitored S.M.A.R.T. attributes are within normal manufacturer tolerances.";
// Counterpart of the English sentence above; a change to one needs the same change in the other.
inline constexpr std::string_view allNormalAdviceTR = "İzlenen tüm S.M.A.R.T. öznitelikleri üretici toleransları içinde ve normal.";

}  // namespace drevon::atatexts
