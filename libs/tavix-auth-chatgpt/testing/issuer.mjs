// oauth2-mock-server behind TLS. The shim adds what ChatGPT's issuer does beyond it: it assigns a client id
// at the first sign-in, grants the scopes that were asked for, and takes each refresh token only once.
// Arguments: the issuer's address, the certificate, its key. Prints its port.
//
// Faults that a test can ask for (in the first three, null takes a member out):
//   discovery   members of the OpenID configuration
//   reply       members of the token reply
//   claims      claims of the ID token; iat, exp and nbf count from now
//   signer      "stranger", "unlisted", "rotated", "hmac" or "nobody"
//   refusal     {status, body} in place of the token reply
//   revocations the statuses of the next revocations
import { createHash, randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import { text } from "node:stream/consumers";
import { decodeJwt, generateKeyPair, importJWK, SignJWT, UnsecuredJWT } from "jose";
import { OAuth2Server } from "oauth2-mock-server";

const [issuer, certificate, certificateKey] = process.argv.slice(2);

const provider = new OAuth2Server();
const key = await provider.issuer.keys.generate("RS256");
await provider.start(0, "127.0.0.1");
provider.issuer.url = issuer;
// Two tokens of the same second would otherwise be equal.
provider.service.on("beforeTokenSigning", ({ payload }) => (payload.jti = randomUUID()));

let faults = {};
let grantedScope;
const requests = {};
const secrets = [];
const liveRefreshTokens = new Set();

function amend(object, changes) {
  return Object.fromEntries(Object.entries({ ...object, ...changes }).filter(([, value]) => value !== null));
}

async function sign(claims) {
  const signed = (alg, kid, secret) => new SignJWT(claims).setProtectedHeader({ alg, kid }).sign(secret);
  switch (faults.signer) {
    case "stranger":
      return signed("RS256", key.kid, (await generateKeyPair("RS256")).privateKey);
    case "unlisted":
      return signed("RS256", "unlisted", await importJWK(key));
    case "rotated": {
      const next = await provider.issuer.keys.generate("RS256");
      return signed("RS256", next.kid, await importJWK(next));
    }
    case "hmac":
      return signed("HS256", key.kid, Buffer.from(key.n, "base64url"));
    case "nobody":
      return new UnsecuredJWT(claims).encode();
    default:
      return signed("RS256", key.kid, await importJWK(key));
  }
}

function idToken(reply) {
  const hash = createHash("sha256").update(reply.access_token).digest().subarray(0, 16);
  const claims = {
    ...decodeJwt(reply.id_token),
    email: "ada@example.com",
    at_hash: hash.toString("base64url"),
  };
  const changes = { ...faults.claims };
  for (const name of ["iat", "exp", "nbf"]) {
    if (typeof changes[name] === "number") changes[name] += claims.iat;
  }
  return sign(amend(claims, changes));
}

const control = {
  faults: (body) => (faults = JSON.parse(body)),
  requests: () => requests,
  secrets: () => secrets,
};

const routes = {
  async "/.well-known/openid-configuration"(forward) {
    return { body: amend(await (await forward()).json(), faults.discovery) };
  },

  async "/jwks"(forward) {
    return { body: await (await forward()).json() };
  },

  async "/authorize"(forward, { client_id, scope }) {
    const callback = new URL((await forward()).headers.get("location"));
    if (client_id === "dynamic_agent_client") callback.searchParams.set("client_id", "assigned");
    grantedScope = scope;
    secrets.push(callback.searchParams.get("code"), callback.searchParams.get("state"));
    return { status: 302, headers: { location: callback.href } };
  },

  async "/token"(forward, { refresh_token }) {
    if (faults.refusal) return faults.refusal;
    if (refresh_token && !liveRefreshTokens.delete(refresh_token)) {
      return { status: 401, body: { error: { code: "refresh_token_reused" } } };
    }
    const answer = await forward();
    const reply = await answer.json();
    if (!answer.ok) return { status: answer.status, body: reply };
    Object.assign(reply, { scope: grantedScope, id_token: await idToken(reply) });
    liveRefreshTokens.add(reply.refresh_token);
    secrets.push(reply.access_token, reply.refresh_token, reply.id_token);
    return { body: amend(reply, faults.reply) };
  },

  async "/revoke"(forward, { token }) {
    if (faults.revocations?.length) return { status: faults.revocations.shift() };
    return { status: liveRefreshTokens.delete(token) ? (await forward()).status : 400 };
  },
};

async function answer(request) {
  const { pathname, search } = new URL(request.url, issuer);
  const body = await text(request);
  if (pathname.startsWith("/control/")) return { body: control[pathname.slice("/control/".length)](body) };

  const parameters = Object.fromEntries(new URLSearchParams(body || search));
  (requests[pathname] ??= []).push(parameters);
  const forward = () =>
    fetch(`http://127.0.0.1:${provider.address().port}${request.url}`, {
      method: request.method,
      redirect: "manual",
      ...(body && { body, headers: { "content-type": request.headers["content-type"] } }),
    });
  return routes[pathname]?.(forward, parameters) ?? { status: 404 };
}

const tls = { cert: readFileSync(certificate), key: readFileSync(certificateKey) };
const server = createServer(tls, async (request, response) => {
  const { status = 200, headers, body } = await answer(request);
  response.writeHead(status, headers).end(JSON.stringify(body));
});
server.keepAliveTimeout = 0;
server.listen(0, "127.0.0.1", () => console.log(`${server.address().port}`));
