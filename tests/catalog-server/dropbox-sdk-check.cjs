// Drives the local catalog server with Dropbox's JavaScript SDK over Node's own fetch:
// a refresh, downloads with metadata, a temporary link that serves the file, a missing path and
// a bad token. Usage: node dropbox-sdk-check.cjs BASE_URL APP_KEY APP_SECRET REFRESH_TOKEN
// Prints "ok" and exits 0 when every check passed.
'use strict';
const assert = require('node:assert/strict');
const { Dropbox, DropboxAuth } = require('dropbox');

const [base, clientId, clientSecret, refreshToken] = process.argv.slice(2);
// The SDK addresses the service's own hosts; the same requests go to the local server.
const localFetch = (url, init) => fetch(String(url).replace(/^https:\/\/[^/]+/, base), init);

async function main() {
  const auth = new DropboxAuth({ clientId, clientSecret, refreshToken, fetch: localFetch });
  // Grant and credentials in the query string, no body.
  await auth.refreshAccessToken();
  assert.match(auth.getAccessToken(), /^sl\./);
  const dbx = new Dropbox({ auth, fetch: localFetch });

  for (const [path, name, bytes] of [
    ['/mods/Content.json', 'Content.json', 'hello'],
    ['/MODS/\u00fcn\u00cf \u{1F600}.PNG', '\u00dcn\u00ef \u{1F600}.png', 'picture bytes'],
  ]) {
    const download = await dbx.filesDownload({ path });
    assert.equal(download.status, 200);
    assert.equal(download.result.name, name);
    assert.equal(download.result.size, bytes.length);
    assert.equal(download.result.fileBinary.toString(), bytes);
  }

  const link = await dbx.filesGetTemporaryLink({ path: '/mods/content.json' });
  assert.equal(link.result.metadata.path_display, '/mods/Content.json');
  assert.ok(link.result.link.startsWith(`${base}/temp/`), link.result.link);
  const served = await fetch(link.result.link);
  assert.equal(served.status, 200);
  assert.equal(await served.text(), 'hello');

  await assert.rejects(dbx.filesDownload({ path: '/mods/missing.png' }), (error) => {
    assert.equal(error.status, 409);
    assert.match(error.error.error_summary, /^path\/not_found\//);
    assert.equal(error.error.error.path['.tag'], 'not_found');
    return true;
  });

  const stranger = new Dropbox({ accessToken: 'sl.neverIssuedByThisServer', fetch: localFetch });
  await assert.rejects(stranger.filesDownload({ path: '/mods/Content.json' }), (error) => {
    assert.equal(error.status, 401);
    assert.equal(error.error.error['.tag'], 'invalid_access_token');
    return true;
  });
  console.log('ok');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
