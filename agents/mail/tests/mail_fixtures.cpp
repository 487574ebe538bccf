#include "mail_fixtures.h"

#include <filesystem>

#include "temp_home.h"

namespace mailtest {

std::string message(const std::string& subject, const std::string& body, const std::string& headers) {
    return "From: Alice Example <alice@example.org>\n"
           "To: Bob Builder <bob@example.org>\n"
           "Subject: " + subject + "\n"
           "Date: Mon, 02 Jan 2023 10:00:00 +0000\n"
           "Message-ID: <" + std::to_string(std::hash<std::string>()(subject + body)) + "@example.org>\n" +
           headers + "\n" + body;
}

std::string mbox_of(const std::vector<std::string>& messages) {
    std::string mbox;
    for (const std::string& text : messages) {
        mbox += "From - Mon Jan  2 10:00:00 2023\n" + text;
        if (!mbox.ends_with('\n')) mbox += '\n';
        mbox += '\n';
    }
    return mbox;
}

void put_maildir(const std::string& folder, const std::string& unique, const std::string& content,
                 const char* flags) {
    for (const char* part : {"cur", "new", "tmp"}) std::filesystem::create_directories(folder + "/" + part);
    const std::string name = flags ? "cur/" + unique + ":2," + flags : "new/" + unique;
    testsupport::write_file(folder + "/" + name, content);
}

std::string attachments_message() {
    return "From: =?utf-8?b?SsO8cmdlbiBNw7xsbGVy?= <juergen@example.de>\n"
           "Sender: Secretary <secretary@example.de>\n"
           "To: Bob Builder <bob@example.org>, =?iso-8859-1?q?Ren=E9e?= <renee@example.fr>\n"
           "Cc: Carol <carol@example.org>\n"
           "Subject: =?iso-8859-1?q?Re:_Projekt_=DCbersicht?=\n"
           "Date: Tue, 03 Jan 2023 09:30:00 +0100\n"
           "Received: from mx.example.org by mail.example.org; Tue, 03 Jan 2023 09:31:00 +0100\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"outer\"\n"
           "\n"
           "--outer\n"
           "Content-Type: multipart/alternative; boundary=\"alt\"\n"
           "\n"
           "--alt\n"
           "Content-Type: text/plain; charset=iso-8859-1\n"
           "Content-Transfer-Encoding: quoted-printable\n"
           "\n"
           "Gr=FC=DFe, the overview bodyword is attached.\n"
           "--alt\n"
           "Content-Type: text/html; charset=utf-8\n"
           "\n"
           "<html><body><p>htmlonlyword</p></body></html>\n"
           "--alt--\n"
           "--outer\n"
           "Content-Type: text/plain; charset=us-ascii; name=\"notes.txt\"\n"
           "Content-Disposition: attachment; filename=\"notes.txt\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "YXR0YWNobWVudHdvcmQgaW4gdGhlIG5vdGVzCg==\n"
           "--outer\n"
           "Content-Type: application/msword; name=\"report.final.doc\"\n"
           "Content-Disposition: attachment; filename=\"report.final.doc\"\n"
           "\n"
           "not really a document\n"
           "--outer\n"
           "Content-Type: image/png; name=\"picture.png\"\n"
           "Content-Disposition: inline; filename=\"picture.png\"\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "iVBORw0KGgo=\n"
           "--outer\n"
           "Content-Type: message/rfc822\n"
           "Content-Disposition: attachment\n"
           "\n"
           "From: Dave <dave@example.org>\n"
           "To: Juergen <juergen@example.de>\n"
           "Subject: Inner news\n"
           "Date: Sun, 01 Jan 2023 08:00:00 +0000\n"
           "\n"
           "The innerword is here.\n"
           "--outer--\n";
}

void make_standard_stores(const std::string& home) {
    using testsupport::write_file;
    // Thunderbird.
    write_file(home + "/.thunderbird/profiles.ini",
               "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
               "Path=abc123.default\nDefault=1\n");
    const std::string local = home + "/.thunderbird/abc123.default/Mail/Local Folders";
    write_file(local + "/Inbox",
               mbox_of({message("Harbour lights", "The mboxword harbour report.\n"),
                        "From: Erin <erin@example.org>\n"
                        "To: Bob Builder <bob@example.org>\n"
                        "Subject: Newsletter\n"
                        "Date: Wed, 04 Jan 2023 12:00:00 +0000\n"
                        "MIME-Version: 1.0\n"
                        "Content-Type: multipart/alternative; boundary=\"b\"\n"
                        "\n"
                        "--b\n"
                        "Content-Type: text/html; charset=windows-1252\n"
                        "\n"
                        "<html><head><meta charset=\"windows-1252\"></head><body><b>newsword</b> "
                        "\x93quoted\x94</body></html>\n"
                        "--b--\n"}));
    write_file(local + "/Inbox.msf", "// summary file\n");
    write_file(local + "/Inbox.sbd/Archive", mbox_of({message("Old times", "archiveword from long ago\n")}));
    write_file(local + "/Trash", "");
    // Claws Mail.
    write_file(home + "/.claws-mail/folderlist.xml",
               "<?xml version=\"1.0\"?>\n<folderlist>\n"
               "<folder type=\"mh\" name=\"Mailbox\" path=\"Mail\" sort=\"0\">\n"
               "<folderitem type=\"inbox\" name=\"inbox\" path=\"inbox\"/>\n</folder>\n</folderlist>\n");
    write_file(home + "/Mail/inbox/1", message("First MH", "mhword one\n"));
    write_file(home + "/Mail/inbox/2", message("Second MH", "mhword two\n"));
    write_file(home + "/Mail/inbox/.mh_sequences", "unseen: 2\n");
    // Maildir.
    const std::string maildir = home + "/Maildir";
    put_maildir(maildir, "1672660800.M1P1.host", message("Budget", "quarterly budget maildirword\n"), "S");
    put_maildir(maildir, "1672660900.M2P1.host",
                message("=?iso-8859-1?q?Caf=E9_meeting?=", "Meet at the caf\xE9.\n",
                        "Content-Type: text/plain; charset=iso-8859-1\n"));
    put_maildir(maildir + "/.Work", "1672735800.M3P1.host", attachments_message(), "RS");
    put_maildir(maildir + "/.Work.Projects", "1672800000.M4P1.host",
                message("Floor plan",
                        "--d\nContent-Type: text/plain\n\npost body\n"
                        "--d\nContent-Type: text/plain; name=\"plan.txt\"\n"
                        "Content-Disposition: attachment; filename=\"plan.txt\"\n\nplanword\n--d--\n",
                        "Content-Class: IPM.Document.Word.Document.8\nMIME-Version: 1.0\n"
                        "Content-Type: multipart/mixed; boundary=\"d\"\n"));
    put_maildir(maildir + "/.Work.Projects", "1672800100.M5P1.host",
                message("Phone call", "journal entry\n", "Content-Class: ipm.activity\n"));
}

}  // namespace mailtest
